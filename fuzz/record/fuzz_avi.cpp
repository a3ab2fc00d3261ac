// libFuzzer entry point for the AVI reader: any bytes as a recording file. Whatever it accepts
// must index chunks inside the file, and reading each entry must stay inside it.
#include <cstddef>
#include <cstdint>

#include "video/record/avireader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::video;
    AviReader reader;
    if (!reader.openBytes(ByteSpan(data, size))) return 0;
    for (const AviIndexEntry& e : reader.info().entries) {
        if (e.offset > size || e.size > size - e.offset) __builtin_trap();
        if (const auto bytes = reader.read(e); bytes && bytes->size() != e.size) __builtin_trap();
    }
    reader.info().framesPerSecond();
    reader.info().videoFrameCount();
    return 0;
}
