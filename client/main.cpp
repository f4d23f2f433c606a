/*
 * Starts the program by handing main's arguments to the framework's AfxWinMain.
 */
#include "client/shell/Dunmark.h"

static CDunmarkApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
