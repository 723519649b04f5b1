// The terminal key decoder: any typed character and any keypad code.
#include <cstdint>
#include <cstring>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at + 4 <= size; at += 5) {
        std::uint32_t code = 0;
        std::memcpy(&code, data + at, 4);
        const bool caps = at + 4 < size && (data[at + 4] & 1);
        const px::TerminalKey typed = px::decode_typed_char(static_cast<char32_t>(code), caps);
        // What goes to the program is one character or an extended key.
        if (typed.kind == px::TerminalKey::Kind::deliver &&
            (typed.text.empty() || typed.text.size() > 2 ||
             (typed.text.size() == 2 && typed.text[0] != '\0')))
            __builtin_trap();
        const px::TerminalKey pad = px::decode_keypad_code(static_cast<int>(code));
        if (pad.kind == px::TerminalKey::Kind::deliver && (pad.text.empty() || pad.text.size() > 2))
            __builtin_trap();
    }
    return 0;
}
