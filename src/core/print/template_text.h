// The text form of a ".prt" file, for people who write and check templates by hand: one tag a line,
// its name from the tag table and its payload as numbers, a quoted string or a block of lines,
// colours, or bytes in hexadecimal or from a file. Packing and unpacking map tag for tag.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

// The bytes of a file that a "file" payload names; nothing when it cannot be read.
using TemplateFileLoader = std::function<std::optional<std::vector<uint8_t>>(const std::string& name)>;

// The file's tags as text; nothing, with the error, when its bytes do not split into tags.
std::optional<std::string> templateBytesToText(std::span<const uint8_t> bytes, std::string& error);

// The bytes of the text form. Lines (leading blanks ignored; "#" starts a comment line):
//   name                         a tag without payload
//   name 12 -3 0x1F              numbers (int16 or int32 as the tag carries, four for "twips",
//                                any count for "colors")
//   name "text"                  a string; \t \r \n \" \\ and \xHH are escapes
//   name <<                      a string of the lines up to a line ">>", joined by CR LF
//   name 0a0b0c | name file "p"  bytes in hexadecimal, or a file's bytes through the loader
// Nothing, with "line N: ..." in the error, when a line does not make its tag.
std::optional<std::vector<uint8_t>> templateTextToBytes(std::string_view text, const TemplateFileLoader& loader,
                                                        std::string& error);

}  // namespace scrivan
