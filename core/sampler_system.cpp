#include "core/sampler_readers.h"

std::unique_ptr<SamplerReaders> makeSystemReaders() { return std::make_unique<SamplerReaders>(); }
