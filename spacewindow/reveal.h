#pragma once
// Showing an item of the space window selected in the file manager.
#include "space/big_file.h"
#include "space/space_node.h"

// The node's path without one trailing "/".
void revealNode(const SpaceNode& node);
void revealFile(const BigFile& file);
