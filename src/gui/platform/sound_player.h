// Wave sounds played without waiting: through Qt Multimedia when the program was built with it,
// silently otherwise. Tests put a recorder in the player's place.
#pragma once

#include <functional>
#include <string>

namespace scrivan {

// Starts playing the sound file and returns at once; a file that cannot be played is silent.
void playSoundFile(const std::string& path);

// Replaces the player (tests); an empty function restores the program's own.
using SoundPlayer = std::function<void(const std::string& path)>;
void setSoundPlayer(SoundPlayer player);

}  // namespace scrivan
