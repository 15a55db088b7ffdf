#pragma once

// The text boxes' change events as the accessibility bus hears them: their offsets in
// characters, as the bus counts, where Qt's line edit gives them in UTF-16 units, and
// an emoji removed as one character, where the line edit removes it half by half.

namespace controls {

// Has the text boxes' change events reach the bus in characters. Called once, when
// the platform starts; it takes Qt's update handler and passes every event on.
void reportTextChangesInCharacters();

} // namespace controls
