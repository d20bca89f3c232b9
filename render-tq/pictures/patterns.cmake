# The 24 fill patterns of shapes, made into bitmap resources 8001-8024 of
# TQDrw: each a 1-bit bitmap of 64 x 32 dots repeating one 8 x 8 cell (rows
# top to bottom, the most significant bit leftmost, 1 = black). Colour 0 of
# the bitmaps is white and colour 1 black, so that a pattern brush made from
# them paints the cell's 1 bits in the text colour of the device context.
set(TQDRW_PATTERN_CELLS
    "FF FF FF FF FF FF FF FF"   # 8001
    "00 00 00 00 00 00 00 00"   # 8002
    "77 DD 77 DD 77 DD 77 DD"   # 8003
    "AA 55 AA 55 AA 55 AA 55"   # 8004
    "88 22 88 22 88 22 88 22"   # 8005
    "88 00 22 00 88 00 22 00"   # 8006
    "08 00 80 00 08 00 80 00"   # 8007
    "80 00 00 00 08 00 00 00"   # 8008
    "33 33 CC CC 33 33 CC CC"   # 8009
    "FF 88 88 88 FF 88 88 88"   # 8010
    "11 AA 44 AA 11 AA 44 AA"   # 8011
    "88 44 22 11 88 44 22 11"   # 8012
    "11 22 44 88 11 22 44 88"   # 8013
    "88 88 88 88 88 88 88 88"   # 8014
    "CC 66 33 99 CC 66 33 99"   # 8015
    "33 66 CC 99 33 66 CC 99"   # 8016
    "CC CC CC CC CC CC CC CC"   # 8017
    "FF 00 00 00 FF 00 00 00"   # 8018
    "FF FF 00 00 FF FF 00 00"   # 8019
    "08 00 08 00 AA 00 08 00"   # 8020
    "FF 80 80 80 FF 08 08 08"   # 8021
    "01 02 04 08 18 24 42 81"   # 8022
    "81 42 24 18 18 24 42 81"   # 8023
    "88 51 22 15 88 45 22 54"   # 8024
)

# Writes the resource script: every bitmap as raw RT_BITMAP data (a packed
# DIB: information header, two colours, rows bottom-up), in 16-bit words.
function(tqdrw_write_pattern_rc out)
    set(rc "// Fill patterns of shapes, generated from patterns.cmake.\n")
    set(id 8001)
    foreach(cell ${TQDRW_PATTERN_CELLS})
        string(REPLACE " " ";" rows "${cell}")
        # BITMAPINFOHEADER: size 40, width 64, height 32, 1 plane, 1 bit,
        # no compression, 256 bytes of rows, resolution 0, 2 colours.
        set(words "0x0028L" "64L" "32L" "1" "1" "0L" "256L" "0L" "0L" "2L" "2L"
                  # colour 0 white, colour 1 black
                  "0xFFFF" "0x00FF" "0x0000" "0x0000")
        foreach(j RANGE 31)
            math(EXPR y "31 - ${j}")
            math(EXPR c "${y} % 8")
            list(GET rows ${c} byte)
            foreach(k RANGE 3)
                list(APPEND words "0x${byte}${byte}")
            endforeach()
        endforeach()
        string(REPLACE ";" ", " data "${words}")
        string(APPEND rc "${id} 2 { ${data} }\n")
        math(EXPR id "${id} + 1")
    endforeach()
    file(WRITE ${out}.tmp "${rc}")
    configure_file(${out}.tmp ${out} COPYONLY)
endfunction()
