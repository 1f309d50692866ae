"""The program's case-insensitive string hash of UTF-16 text (ASCII letters folded)."""

T = (0x92B9A528, 0x25D4FC88, 0xEDCBEFB8, 0x51063A80, 0x91341C61, 0x0261229D, 0x726F48ED, 0xCE1C088C,
     0x76253EB5, 0x31E3A0DE, 0xA2AAD215, 0xCA7D6D27, 0xA5F98970, 0x0541C365, 0x3C14FF04, 0x5056AF4F)
M = 0xFFFFFFFF


def str_hash_iw(text):
    result, h, a = 0x325D1EAE, 0xE2C15C9D, 0x2170A28A
    units = text.encode("utf-16-le")
    for k in range(0, len(units), 2):
        c = units[k] | units[k + 1] << 8
        if 0x61 <= c <= 0x7A:
            c -= 32
        h = (c ^ (h << 3)) & M
        a = (a + T[h & 15]) & M
        result = (result ^ ((a + h) & M)) & M
    return result
