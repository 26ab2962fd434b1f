/*
 * Makes library objects for the open station and ties each one to the main program's random
 * generator, wall clock and seen-train lists. This way every object draws on the same shared
 * services.
 */
#include "session/SessionLibrary.h"

#include "corvel/cmdl1.h"
#include "session/MainProgram.h"

namespace orv {

void joinSession(corvel::cmdl1& lib, MainProgram& main) {
    lib.setRandom(&main.random());
    lib.setWallClock(&main.wallClock());
    lib.setSeenLists(&main.seenLists());
}

std::unique_ptr<corvel::cmdl1> connectedLibrary(MainProgram& main) {
    auto lib = std::make_unique<corvel::cmdl1>();
    lib->DB_stazione = main.stationPath;
    lib->App_path = main.appPath();
    lib->Connetti_DBstazione_DLL();
    lib->Imposta_proprieta_pds();
    lib->Connetti_DBlinea_DLL();
    lib->Nome_PdS = main.NomeStazione;
    joinSession(*lib, main);
    return lib;
}

std::unique_ptr<corvel::cmdl1> sessionLibrary(MainProgram& main) {
    auto lib = connectedLibrary(main);
    // This is the only difference from connectedLibrary: StartTime is set after the object has
    // joined the session.
    lib->StartTime = main.InizioSimulazione;
    return lib;
}

}  // namespace orv
