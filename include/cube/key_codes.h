/**
 * @file key_codes.h
 * @brief The key codes IsKeyDown takes: DirectInput key codes (`DIK_*`).
 *
 * A DirectInput key code is the key's PC set-1 scan code, so it names a key
 * by its place on the keyboard, not by the character it types: DIK_Z is the
 * key right of left Shift whatever the layout prints on it. Keys that send
 * an 0xE0 prefix (right Ctrl, the arrow block, keypad Enter, ...) use
 * 0x80 | the byte after the prefix.
 *
 * Included by <cube/engine.h>; no need to include it yourself.
 */
#pragma once

/// The DirectInput key codes (enum constants of type int, usable from C).
enum {
    DIK_ESCAPE = 0x01,  ///< Escape

    // Main block, identical to the set-1 scan codes.
    DIK_1 = 0x02,  ///< 1 in the main block
    DIK_2 = 0x03,  ///< 2 in the main block
    DIK_3 = 0x04,  ///< 3 in the main block
    DIK_4 = 0x05,  ///< 4 in the main block
    DIK_5 = 0x06,  ///< 5 in the main block
    DIK_6 = 0x07,  ///< 6 in the main block
    DIK_7 = 0x08,  ///< 7 in the main block
    DIK_8 = 0x09,  ///< 8 in the main block
    DIK_9 = 0x0A,  ///< 9 in the main block
    DIK_0 = 0x0B,  ///< 0 in the main block
    DIK_MINUS = 0x0C,  ///< - (minus)
    DIK_EQUALS = 0x0D,  ///< = (equals)
    DIK_BACK = 0x0E,  ///< Backspace
    DIK_TAB = 0x0F,  ///< Tab
    DIK_Q = 0x10,  ///< letter Q
    DIK_W = 0x11,  ///< letter W
    DIK_E = 0x12,  ///< letter E
    DIK_R = 0x13,  ///< letter R
    DIK_T = 0x14,  ///< letter T
    DIK_Y = 0x15,  ///< letter Y
    DIK_U = 0x16,  ///< letter U
    DIK_I = 0x17,  ///< letter I
    DIK_O = 0x18,  ///< letter O
    DIK_P = 0x19,  ///< letter P
    DIK_LBRACKET = 0x1A,  ///< [ (left bracket)
    DIK_RBRACKET = 0x1B,  ///< ] (right bracket)
    DIK_RETURN = 0x1C,  ///< Return (Enter of the main block)
    DIK_LCONTROL = 0x1D,  ///< left Ctrl
    DIK_A = 0x1E,  ///< letter A
    DIK_S = 0x1F,  ///< letter S
    DIK_D = 0x20,  ///< letter D
    DIK_F = 0x21,  ///< letter F
    DIK_G = 0x22,  ///< letter G
    DIK_H = 0x23,  ///< letter H
    DIK_J = 0x24,  ///< letter J
    DIK_K = 0x25,  ///< letter K
    DIK_L = 0x26,  ///< letter L
    DIK_SEMICOLON = 0x27,  ///< ; (semicolon)
    DIK_APOSTROPHE = 0x28,  ///< ' (apostrophe)
    DIK_GRAVE = 0x29,  ///< ` (grave accent)
    DIK_LSHIFT = 0x2A,  ///< left Shift
    DIK_BACKSLASH = 0x2B,  ///< \\ (backslash)
    DIK_Z = 0x2C,  ///< letter Z
    DIK_X = 0x2D,  ///< letter X
    DIK_C = 0x2E,  ///< letter C
    DIK_V = 0x2F,  ///< letter V
    DIK_B = 0x30,  ///< letter B
    DIK_N = 0x31,  ///< letter N
    DIK_M = 0x32,  ///< letter M
    DIK_COMMA = 0x33,  ///< , (comma)
    DIK_PERIOD = 0x34,  ///< . (full stop)
    DIK_SLASH = 0x35,  ///< / (slash)
    DIK_RSHIFT = 0x36,  ///< right Shift
    DIK_MULTIPLY = 0x37,  ///< * on the keypad
    DIK_LMENU = 0x38,  ///< left Alt
    DIK_SPACE = 0x39,  ///< space bar
    DIK_CAPITAL = 0x3A,  ///< Caps Lock
    DIK_F1 = 0x3B,  ///< function key F1
    DIK_F2 = 0x3C,  ///< function key F2
    DIK_F3 = 0x3D,  ///< function key F3
    DIK_F4 = 0x3E,  ///< function key F4
    DIK_F5 = 0x3F,  ///< function key F5
    DIK_F6 = 0x40,  ///< function key F6
    DIK_F7 = 0x41,  ///< function key F7
    DIK_F8 = 0x42,  ///< function key F8
    DIK_F9 = 0x43,  ///< function key F9
    DIK_F10 = 0x44,  ///< function key F10
    DIK_NUMLOCK = 0x45,  ///< Num Lock
    DIK_SCROLL = 0x46,  ///< Scroll Lock
    DIK_NUMPAD7 = 0x47,  ///< 7 on the keypad
    DIK_NUMPAD8 = 0x48,  ///< 8 on the keypad
    DIK_NUMPAD9 = 0x49,  ///< 9 on the keypad
    DIK_SUBTRACT = 0x4A,  ///< - on the keypad
    DIK_NUMPAD4 = 0x4B,  ///< 4 on the keypad
    DIK_NUMPAD5 = 0x4C,  ///< 5 on the keypad
    DIK_NUMPAD6 = 0x4D,  ///< 6 on the keypad
    DIK_ADD = 0x4E,  ///< + on the keypad
    DIK_NUMPAD1 = 0x4F,  ///< 1 on the keypad
    DIK_NUMPAD2 = 0x50,  ///< 2 on the keypad
    DIK_NUMPAD3 = 0x51,  ///< 3 on the keypad
    DIK_NUMPAD0 = 0x52,  ///< 0 on the keypad
    DIK_DECIMAL = 0x53,  ///< . on the keypad
    DIK_OEM_102 = 0x56,  ///< the extra key beside left Shift on 102-key keyboards (< > |)
    DIK_F11 = 0x57,  ///< function key F11
    DIK_F12 = 0x58,  ///< function key F12
    DIK_F13 = 0x64,  ///< function key F13
    DIK_F14 = 0x65,  ///< function key F14
    DIK_F15 = 0x66,  ///< function key F15

    // International keys.
    DIK_KANA = 0x70,  ///< Kana (Japanese keyboards)
    DIK_ABNT_C1 = 0x73,  ///< / ? on Brazilian keyboards
    DIK_CONVERT = 0x79,  ///< Convert (Japanese keyboards)
    DIK_NOCONVERT = 0x7B,  ///< No Convert (Japanese keyboards)
    DIK_YEN = 0x7D,  ///< Yen (Japanese keyboards)
    DIK_NUMPADEQUALS = 0x8D,  ///< = on the keypad

    // Extended keys: 0x80 | the byte after the 0xE0 prefix.
    DIK_PREVTRACK = 0x90,  ///< previous track (media key)
    DIK_NEXTTRACK = 0x99,  ///< next track (media key)
    DIK_NUMPADENTER = 0x9C,  ///< Enter on the keypad
    DIK_RCONTROL = 0x9D,  ///< right Ctrl
    DIK_MUTE = 0xA0,  ///< mute (media key)
    DIK_CALCULATOR = 0xA1,  ///< calculator (application key)
    DIK_PLAYPAUSE = 0xA2,  ///< play / pause (media key)
    DIK_MEDIASTOP = 0xA4,  ///< stop (media key)
    DIK_VOLUMEDOWN = 0xAE,  ///< volume down (media key)
    DIK_VOLUMEUP = 0xB0,  ///< volume up (media key)
    DIK_WEBHOME = 0xB2,  ///< web home (browser key)
    DIK_NUMPADCOMMA = 0xB3,  ///< , on the keypad
    DIK_DIVIDE = 0xB5,  ///< / on the keypad
    DIK_SYSRQ = 0xB7,  ///< Print Screen / SysRq
    DIK_RMENU = 0xB8,  ///< right Alt (AltGr)
    DIK_PAUSE = 0xC5,  ///< Pause
    DIK_HOME = 0xC7,  ///< Home
    DIK_UP = 0xC8,  ///< up arrow
    DIK_PRIOR = 0xC9,  ///< Page Up
    DIK_LEFT = 0xCB,  ///< left arrow
    DIK_RIGHT = 0xCD,  ///< right arrow
    DIK_END = 0xCF,  ///< End
    DIK_DOWN = 0xD0,  ///< down arrow
    DIK_NEXT = 0xD1,  ///< Page Down
    DIK_INSERT = 0xD2,  ///< Insert
    DIK_DELETE = 0xD3,  ///< Delete
    DIK_LWIN = 0xDB,  ///< left Windows (Super) key
    DIK_RWIN = 0xDC,  ///< right Windows (Super) key
    DIK_APPS = 0xDD,  ///< Menu (application key)
    DIK_POWER = 0xDE,  ///< power (system key)
    DIK_SLEEP = 0xDF,  ///< sleep (system key)
    DIK_WAKE = 0xE3,  ///< wake (system key)
    DIK_WEBSEARCH = 0xE5,  ///< web search (browser key)
    DIK_WEBFAVORITES = 0xE6,  ///< web favourites (browser key)
    DIK_WEBREFRESH = 0xE7,  ///< web refresh (browser key)
    DIK_WEBSTOP = 0xE8,  ///< web stop (browser key)
    DIK_WEBFORWARD = 0xE9,  ///< web forward (browser key)
    DIK_WEBBACK = 0xEA,  ///< web back (browser key)
    DIK_MYCOMPUTER = 0xEB,  ///< my computer (application key)
    DIK_MAIL = 0xEC,  ///< mail (application key)
    DIK_MEDIASELECT = 0xED,  ///< media select (application key)
};
