// The program's driver: start, the main menu, confirmation and save, the lock-out
// question, and the end with the screen restored.
#pragma once

namespace kelpo {

class Console;
class GameDirectory;

void runConfigurator(Console& console, GameDirectory& directory);

}  // namespace kelpo
