#pragma once
// The built-in sample data of the documentation pictures: five volumes, the
// size tree of a start-up volume, the two scans stored for the disk pictures,
// and never-started samplers that publish one given snapshot.
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "core/snapshot.h"
#include "space/big_file.h"
#include "space/space_node.h"
#include "space/volume_scan.h"

class Sampler;

namespace SnapshotSamples {

// Names chosen to name no real product or maker.
inline constexpr const char* startupName = "Debian";
inline constexpr const char* largeExternalName = "ARC";
inline constexpr const char* editingDriveName = "Vela SSD 剪輯用";
inline constexpr const char* cameraCardName = "CAMERA";
inline constexpr const char* editorMaker = "Corvid";
inline constexpr const char* editorShortName = "Cv";
inline constexpr const char* editorProduct = "Corvid Cut";
// The preview-render folder's name begins with the maker's name.
inline constexpr const char* previewFolderName = "Corvid Video Previews";

VolumeInfo startup();
VolumeInfo largeExternal();
VolumeInfo editingDrive();
VolumeInfo startupWithSnapshots();
VolumeInfo cameraCard();

}  // namespace SnapshotSamples

// Largest first; equal sizes keep their order.
void sortBigFilesBySize(std::vector<BigFile>& files);

// A node of `sizeGB` × 10⁹ bytes (truncated), sizeGB × 30 files, dated 12 days
// ago, with `children` sorted by size and made its own.
SpaceNodePtr sampleSpaceTree(std::string name, std::string path, SpaceNode::Kind kind, double sizeGB,
                             std::vector<SpaceNodePtr> children = {});

// The start-up volume's tree under the home folder `home`, named in the text
// language: the root, and the nodes the disk pictures point at.
struct SampleStartupTree {
    SpaceNodePtr root;
    SpaceNodePtr library;    // the per-user caches, "~/.cache"
    SpaceNodePtr movies;     // the XDG videos folder
    SpaceNodePtr diskImage;  // a large file in the downloads folder
    SpaceNodePtr clip;       // "C0012.MXF"
};
SampleStartupTree sampleStartupTree(const std::string& home);

// The two scans the disk pictures show, finished now.
VolumeScanPtr sampleStartupScan(const SampleStartupTree& tree);
VolumeScanPtr sampleCardScan();

// A never-started sampler (interval 1 s) that has recorded and published
// `base` with its volumes replaced by `volumes`.
std::unique_ptr<Sampler> sampleSampler(const Snapshot& base, std::vector<VolumeInfo> volumes);
