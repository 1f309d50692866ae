// Lists the server fills without a bound of its own stop at a cap: the first entry refused after
// each reset is logged, later ones are dropped without a line each.
#pragma once

class CCliCap {
public:
    // True when the list has `room`; otherwise false, and the line is logged unless it already
    // was since the last reset.
    bool Admit(bool room, const char format[], ...) __attribute__((format(gnu_printf, 3, 4)));
    void Reset() { m_logged = false; }

private:
    bool m_logged = false;
};
