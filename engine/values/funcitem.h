// Function items: another item's value through a text, numeric or
// check-character function, or the machine number or name.
#pragma once
#include <windows.h>
#include <stddef.h>

#define MACHINE_SECTION        "LM-510 Setting"
#define MACHINE_NUMBER_KEY     "MachineNumberOnFormat"
#define MACHINE_NAME_KEY       "MachineNameOnFormat"
#define MACHINE_NUMBER_DEFAULT "00000001"
#define MACHINE_NAME_DEFAULT   "Machine No.1"

// The work text of a check character: longer sources cannot give one.
#define CHECK_WORK_SIZE 500

// Check-character methods.
#define CHECK_MOD10_DOUBLED 0   // weight 2, digits of the products added
#define CHECK_MOD10_W3      1
#define CHECK_MOD11         2
#define CHECK_MOD16         3   // NW-7 characters
#define CHECK_MOD43         4   // Code 39 characters
#define CHECK_MOD7          5
#define CHECK_MOD7_INVERSE  6   // 7 minus the remainder
#define CHECK_MOD9          7
#define CHECK_MOD9_INVERSE  8   // 9 minus the remainder

// The check character of the first n bytes of text (fewer at a zero byte)
// by a method into out (2 bytes): the character, or the empty text where
// the method gives none (modulus 11 giving 10). FALSE when the text holds
// a character outside the method's set, is longer than the work text, or
// the method is not one of the nine.
BOOL MakeCheckCharFnBL(int method, const char *text, size_t n, char *out);

// The machine number and name from the settings file (print-mode entry).
void ReadMachineNamesFnV();
