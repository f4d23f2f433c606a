#include "client/ingame/ChatLine.h"

CChatLine g_ChatLine;

void CChatLine::OnChatPacket() {}

int CChatLine::ParseSlashCommand(const char*) { return 0; }
