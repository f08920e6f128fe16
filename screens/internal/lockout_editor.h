// The lock-out list editor: five numbered slots, typed into one at a time, saved on 0.
#pragma once

namespace kelpo {

class Console;
class GameDirectory;

void editLockoutList(Console& console, GameDirectory& directory);

}  // namespace kelpo
