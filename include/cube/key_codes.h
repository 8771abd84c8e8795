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

/// Escape.
constexpr int DIK_ESCAPE = 0x01;

// Main block, identical to the set-1 scan codes.
constexpr int DIK_1 = 0x02;  ///< 1 in the main block
constexpr int DIK_2 = 0x03;  ///< 2 in the main block
constexpr int DIK_3 = 0x04;  ///< 3 in the main block
constexpr int DIK_4 = 0x05;  ///< 4 in the main block
constexpr int DIK_5 = 0x06;  ///< 5 in the main block
constexpr int DIK_6 = 0x07;  ///< 6 in the main block
constexpr int DIK_7 = 0x08;  ///< 7 in the main block
constexpr int DIK_8 = 0x09;  ///< 8 in the main block
constexpr int DIK_9 = 0x0A;  ///< 9 in the main block
constexpr int DIK_0 = 0x0B;  ///< 0 in the main block
constexpr int DIK_MINUS = 0x0C;  ///< - (minus)
constexpr int DIK_EQUALS = 0x0D;  ///< = (equals)
constexpr int DIK_BACK = 0x0E;  ///< Backspace
constexpr int DIK_TAB = 0x0F;  ///< Tab
constexpr int DIK_Q = 0x10;  ///< letter Q
constexpr int DIK_W = 0x11;  ///< letter W
constexpr int DIK_E = 0x12;  ///< letter E
constexpr int DIK_R = 0x13;  ///< letter R
constexpr int DIK_T = 0x14;  ///< letter T
constexpr int DIK_Y = 0x15;  ///< letter Y
constexpr int DIK_U = 0x16;  ///< letter U
constexpr int DIK_I = 0x17;  ///< letter I
constexpr int DIK_O = 0x18;  ///< letter O
constexpr int DIK_P = 0x19;  ///< letter P
constexpr int DIK_LBRACKET = 0x1A;  ///< [ (left bracket)
constexpr int DIK_RBRACKET = 0x1B;  ///< ] (right bracket)
constexpr int DIK_RETURN = 0x1C;  ///< Return (Enter of the main block)
constexpr int DIK_LCONTROL = 0x1D;  ///< left Ctrl
constexpr int DIK_A = 0x1E;  ///< letter A
constexpr int DIK_S = 0x1F;  ///< letter S
constexpr int DIK_D = 0x20;  ///< letter D
constexpr int DIK_F = 0x21;  ///< letter F
constexpr int DIK_G = 0x22;  ///< letter G
constexpr int DIK_H = 0x23;  ///< letter H
constexpr int DIK_J = 0x24;  ///< letter J
constexpr int DIK_K = 0x25;  ///< letter K
constexpr int DIK_L = 0x26;  ///< letter L
constexpr int DIK_SEMICOLON = 0x27;  ///< ; (semicolon)
constexpr int DIK_APOSTROPHE = 0x28;  ///< ' (apostrophe)
constexpr int DIK_GRAVE = 0x29;  ///< ` (grave accent)
constexpr int DIK_LSHIFT = 0x2A;  ///< left Shift
constexpr int DIK_BACKSLASH = 0x2B;  ///< \\ (backslash)
constexpr int DIK_Z = 0x2C;  ///< letter Z
constexpr int DIK_X = 0x2D;  ///< letter X
constexpr int DIK_C = 0x2E;  ///< letter C
constexpr int DIK_V = 0x2F;  ///< letter V
constexpr int DIK_B = 0x30;  ///< letter B
constexpr int DIK_N = 0x31;  ///< letter N
constexpr int DIK_M = 0x32;  ///< letter M
constexpr int DIK_COMMA = 0x33;  ///< , (comma)
constexpr int DIK_PERIOD = 0x34;  ///< . (full stop)
constexpr int DIK_SLASH = 0x35;  ///< / (slash)
constexpr int DIK_RSHIFT = 0x36;  ///< right Shift
constexpr int DIK_MULTIPLY = 0x37;  ///< * on the keypad
constexpr int DIK_LMENU = 0x38;  ///< left Alt
constexpr int DIK_SPACE = 0x39;  ///< space bar
constexpr int DIK_CAPITAL = 0x3A;  ///< Caps Lock
constexpr int DIK_F1 = 0x3B;  ///< function key F1
constexpr int DIK_F2 = 0x3C;  ///< function key F2
constexpr int DIK_F3 = 0x3D;  ///< function key F3
constexpr int DIK_F4 = 0x3E;  ///< function key F4
constexpr int DIK_F5 = 0x3F;  ///< function key F5
constexpr int DIK_F6 = 0x40;  ///< function key F6
constexpr int DIK_F7 = 0x41;  ///< function key F7
constexpr int DIK_F8 = 0x42;  ///< function key F8
constexpr int DIK_F9 = 0x43;  ///< function key F9
constexpr int DIK_F10 = 0x44;  ///< function key F10
constexpr int DIK_NUMLOCK = 0x45;  ///< Num Lock
constexpr int DIK_SCROLL = 0x46;  ///< Scroll Lock
constexpr int DIK_NUMPAD7 = 0x47;  ///< 7 on the keypad
constexpr int DIK_NUMPAD8 = 0x48;  ///< 8 on the keypad
constexpr int DIK_NUMPAD9 = 0x49;  ///< 9 on the keypad
constexpr int DIK_SUBTRACT = 0x4A;  ///< - on the keypad
constexpr int DIK_NUMPAD4 = 0x4B;  ///< 4 on the keypad
constexpr int DIK_NUMPAD5 = 0x4C;  ///< 5 on the keypad
constexpr int DIK_NUMPAD6 = 0x4D;  ///< 6 on the keypad
constexpr int DIK_ADD = 0x4E;  ///< + on the keypad
constexpr int DIK_NUMPAD1 = 0x4F;  ///< 1 on the keypad
constexpr int DIK_NUMPAD2 = 0x50;  ///< 2 on the keypad
constexpr int DIK_NUMPAD3 = 0x51;  ///< 3 on the keypad
constexpr int DIK_NUMPAD0 = 0x52;  ///< 0 on the keypad
constexpr int DIK_DECIMAL = 0x53;  ///< . on the keypad
constexpr int DIK_OEM_102 = 0x56;  ///< the extra key beside left Shift on 102-key keyboards (< > |)
constexpr int DIK_F11 = 0x57;  ///< function key F11
constexpr int DIK_F12 = 0x58;  ///< function key F12
constexpr int DIK_F13 = 0x64;  ///< function key F13
constexpr int DIK_F14 = 0x65;  ///< function key F14
constexpr int DIK_F15 = 0x66;  ///< function key F15

// International keys.
constexpr int DIK_KANA = 0x70;  ///< Kana (Japanese keyboards)
constexpr int DIK_ABNT_C1 = 0x73;  ///< / ? on Brazilian keyboards
constexpr int DIK_CONVERT = 0x79;  ///< Convert (Japanese keyboards)
constexpr int DIK_NOCONVERT = 0x7B;  ///< No Convert (Japanese keyboards)
constexpr int DIK_YEN = 0x7D;  ///< Yen (Japanese keyboards)
constexpr int DIK_NUMPADEQUALS = 0x8D;  ///< = on the keypad

// Extended keys: 0x80 | the byte after the 0xE0 prefix.
constexpr int DIK_PREVTRACK = 0x90;  ///< previous track (media key)
constexpr int DIK_NEXTTRACK = 0x99;  ///< next track (media key)
constexpr int DIK_NUMPADENTER = 0x9C;  ///< Enter on the keypad
constexpr int DIK_RCONTROL = 0x9D;  ///< right Ctrl
constexpr int DIK_MUTE = 0xA0;  ///< mute (media key)
constexpr int DIK_CALCULATOR = 0xA1;  ///< calculator (application key)
constexpr int DIK_PLAYPAUSE = 0xA2;  ///< play / pause (media key)
constexpr int DIK_MEDIASTOP = 0xA4;  ///< stop (media key)
constexpr int DIK_VOLUMEDOWN = 0xAE;  ///< volume down (media key)
constexpr int DIK_VOLUMEUP = 0xB0;  ///< volume up (media key)
constexpr int DIK_WEBHOME = 0xB2;  ///< web home (browser key)
constexpr int DIK_NUMPADCOMMA = 0xB3;  ///< , on the keypad
constexpr int DIK_DIVIDE = 0xB5;  ///< / on the keypad
constexpr int DIK_SYSRQ = 0xB7;  ///< Print Screen / SysRq
constexpr int DIK_RMENU = 0xB8;  ///< right Alt (AltGr)
constexpr int DIK_PAUSE = 0xC5;  ///< Pause
constexpr int DIK_HOME = 0xC7;  ///< Home
constexpr int DIK_UP = 0xC8;  ///< up arrow
constexpr int DIK_PRIOR = 0xC9;  ///< Page Up
constexpr int DIK_LEFT = 0xCB;  ///< left arrow
constexpr int DIK_RIGHT = 0xCD;  ///< right arrow
constexpr int DIK_END = 0xCF;  ///< End
constexpr int DIK_DOWN = 0xD0;  ///< down arrow
constexpr int DIK_NEXT = 0xD1;  ///< Page Down
constexpr int DIK_INSERT = 0xD2;  ///< Insert
constexpr int DIK_DELETE = 0xD3;  ///< Delete
constexpr int DIK_LWIN = 0xDB;  ///< left Windows (Super) key
constexpr int DIK_RWIN = 0xDC;  ///< right Windows (Super) key
constexpr int DIK_APPS = 0xDD;  ///< Menu (application key)
constexpr int DIK_POWER = 0xDE;  ///< power (system key)
constexpr int DIK_SLEEP = 0xDF;  ///< sleep (system key)
constexpr int DIK_WAKE = 0xE3;  ///< wake (system key)
constexpr int DIK_WEBSEARCH = 0xE5;  ///< web search (browser key)
constexpr int DIK_WEBFAVORITES = 0xE6;  ///< web favourites (browser key)
constexpr int DIK_WEBREFRESH = 0xE7;  ///< web refresh (browser key)
constexpr int DIK_WEBSTOP = 0xE8;  ///< web stop (browser key)
constexpr int DIK_WEBFORWARD = 0xE9;  ///< web forward (browser key)
constexpr int DIK_WEBBACK = 0xEA;  ///< web back (browser key)
constexpr int DIK_MYCOMPUTER = 0xEB;  ///< my computer (application key)
constexpr int DIK_MAIL = 0xEC;  ///< mail (application key)
constexpr int DIK_MEDIASELECT = 0xED;  ///< media select (application key)
