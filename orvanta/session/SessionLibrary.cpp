#include "session/SessionLibrary.h"

#include "corvel/cmdl1.h"
#include "session/MainProgram.h"

namespace orv {

void joinSession(corvel::cmdl1& lib, MainProgram& main) {
    lib.setRandom(&main.random());
    lib.setWallClock(&main.wallClock());
    lib.setSeenLists(&main.seenLists());
}

}  // namespace orv
