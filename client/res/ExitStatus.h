// The statuses the client ends with, so that a launcher or a script can tell a
// failure from a player's quit. Each fatal message box sets its class's status
// before the game closes (AfxSetExitStatus); the README lists them.
#pragma once

enum ZarnExitStatus {
    kExitQuit = 0,             // the player quit
    kExitOtherFailure = 1,     // the game could not be set up for another reason
    kExitConnection = 2,       // no connection to the server, or it was lost
    kExitLineTrouble = 3,      // the server sent what no message starts with
    kExitMissingData = 4,      // the data archive or a member the game needs is missing or damaged
    kExitVersionMismatch = 5,  // the server speaks another version
};
