// The terminal key decoder: any typed character in either way of taking
// letters, any keypad code and any escape sequence.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at + 4 <= size; at += 5) {
        std::uint32_t code = 0;
        std::memcpy(&code, data + at, 4);
        const bool caps = at + 4 < size && (data[at + 4] & 1);
        const px::Letters letters =
            at + 4 < size && (data[at + 4] & 2) ? px::Letters::pc : px::Letters::capitals;
        const px::TerminalKey typed =
            px::decode_typed_char(static_cast<char32_t>(code), letters, caps);
        // What goes to the program is one character or an extended key.
        if (typed.kind == px::TerminalKey::Kind::deliver &&
            (typed.text.empty() || typed.text.size() > 2 ||
             (typed.text.size() == 2 && typed.text[0] != '\0')))
            __builtin_trap();
        const px::TerminalKey pad = px::decode_keypad_code(static_cast<int>(code));
        if (pad.kind == px::TerminalKey::Kind::deliver && (pad.text.empty() || pad.text.size() > 2))
            __builtin_trap();
    }
    // Any bytes after an Escape: a whole sequence decodes to at most one key.
    std::string seq = "\x1b";
    seq.append(reinterpret_cast<const char*>(data), size);
    if (px::escape_sequence_state(seq) != px::EscapeSequence::whole) return 0;
    const px::TerminalKey escaped = px::decode_escape_sequence(seq);
    if (escaped.kind == px::TerminalKey::Kind::deliver &&
        (escaped.text.empty() || escaped.text.size() > 2))
        __builtin_trap();
    return 0;
}
