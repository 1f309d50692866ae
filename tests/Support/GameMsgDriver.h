// Feeds raw message bytes, as the game server sends them, through the game connection's
// registered incoming tables: each message is decoded and handed to its handler as on a live
// connection (the stream is enciphered and deciphered with a test key on the way).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

struct CMsgConn;

class CGameMsgDriver {
public:
    // registerProtocol false: the program under test has registered the game protocol itself.
    explicit CGameMsgDriver(bool registerProtocol = true);
    ~CGameMsgDriver();
    CGameMsgDriver(const CGameMsgDriver &) = delete;
    CGameMsgDriver & operator=(const CGameMsgDriver &) = delete;

    // 1 while the connection goes on, 0 once a message broke it.
    int Feed(const std::vector<uint8_t> & bytes);

private:
    CMsgConn * m_conn;
    bool       m_registered;
};

// Little-endian wire fields.
std::vector<uint8_t> GmdU8(uint32_t value);
std::vector<uint8_t> GmdU16(uint32_t value);
std::vector<uint8_t> GmdU32(uint32_t value);
std::vector<uint8_t> GmdCat(std::initializer_list<std::vector<uint8_t>> parts);
std::vector<uint8_t> GmdF32(float value);
// Message 33: a standing agent of the kind at (x, y), facing +x.
std::vector<uint8_t> GmdAgentCreate(uint32_t agent, uint32_t identity, uint32_t kind, float x, float y);
