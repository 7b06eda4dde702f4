#pragma once

#include <string>
#include <string_view>

namespace pdf {

// UTF-8 to the single-byte Windows-1252 text that the standard PDF fonts draw under
// WinAnsiEncoding. A character the encoding lacks (and any malformed byte) becomes '?';
// the narrow no-break space becomes the ordinary no-break space.
std::string vers_cp1252(std::string_view utf8);

}  // namespace pdf
