/*
 * Defines the handshake values, which all start out at zero.
 */
#include "client/net/Session.h"

int g_bVersionChecked = 0;
int g_nJoinState = 0;
int g_nEnterAnswer = 0;
int g_nMapEntered = 0;
int g_bMyBlockReceived = 0;
int g_nMyObjId = 0;
