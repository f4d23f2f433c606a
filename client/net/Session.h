// The values of the joining handshake and the session, set by the dispatcher and
// the object layer's session handlers and waited on by the login layer.
#pragma once

#include "platform/Windows.h"

// The server version the client speaks.
constexpr int kProtocolVersion = 149;

// 1 once a version reply with the right version arrived.
extern int g_bVersionChecked;
// 0 waiting for the join reply, 1 joined, 2 the player drops an older session.
extern int g_nJoinState;
// Answer to the enter request: 0 none yet, 1 the server holds the character, -1 it does not.
extern int g_nEnterAnswer;
// 1 once the map-entry reply arrived.
extern int g_nMapEntered;
// 1 once the own character's extra block (record field 71) arrived.
extern int g_bMyBlockReceived;
// The own character's object ID from the join reply, sign-extended from 16 bits.
extern int g_nMyObjId;

// Session state codes of command 50.
enum {
    kSessionEnter = 1,
    kSessionQuit = 2,
    kSessionEntering = 3,
    kSessionLogout = 4,
    kSessionQuitFromLogin = 5,
    kSessionStillPlaying = 6,
};
