// The interface side of the scripts' `picturelibrary` statement.
#pragma once

namespace scrivan {

// Installs the script host hook that opens the picture library.
void installPictureStatement();

}  // namespace scrivan
