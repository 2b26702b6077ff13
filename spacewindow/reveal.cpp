/*
 * Hands the path of a node or a big file to the desktop's reveal call.
 */
#include "spacewindow/reveal.h"

#include "platform/desktop/workspace.h"

void revealNode(const SpaceNode& node) {
    std::string path = node.path();
    // A lone "/" is kept, or the path would become empty.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    Workspace::reveal(path);
}

void revealFile(const BigFile& file) { Workspace::reveal(file.path); }
