#include "space/volume_scan.h"

VolumeScan::VolumeScan(std::string volumeID_, std::string volumeName_, SpaceNodePtr root_)
    : volumeID(std::move(volumeID_)), volumeName(std::move(volumeName_)), root(std::move(root_)),
      finished(std::chrono::system_clock::now()) {}
