// The chat line: slash commands and the replies to them (command 8). The chat
// commands themselves come with the in-game interface; until then a reply is
// read off and dropped.
#pragma once

class CChatLine {
public:
    // Reads and handles the received command 8 (sub-commands 1-7) itself.
    void OnChatPacket();
    // 1 when the typed line was a slash command (then sent as command 8), else 0.
    int ParseSlashCommand(const char* line);
};

extern CChatLine g_ChatLine;
