# The fill pattern cells, one table for both sides: 8 x 8 cells (rows top
# to bottom, the most significant bit leftmost, 1 = black). Cells 0-23 are
# the fill patterns of shapes, made into bitmap resources 8001-8024 of
# TQDrw, each 64 x 32 dots; the labeller side's resource library takes
# every cell as a 64-dot tile (render-lb/CMakeLists.txt). Colour 0 of the
# bitmaps is white and colour 1 black, so that a pattern brush made from
# them paints the cell's 1 bits in the text colour of the device context.
set(PATTERN_CELLS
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
    # Cells 24 and up: the labeller side's own.
    "FF 81 81 81 81 81 81 FF"   # 24 squares
    "18 18 18 FF FF 18 18 18"   # 25 crosses
    "80 40 20 10 08 04 02 01"   # 26 fine falling diagonal
    "01 02 04 08 10 20 40 80"   # 27 fine rising diagonal
    "F0 F0 F0 F0 0F 0F 0F 0F"   # 28 checks
    "00 3C 42 42 42 42 3C 00"   # 29 rings
    "AA 00 AA 00 AA 00 AA 00"   # 30 fine dots
    "FF FF FF 00 00 FF FF FF"   # 31 bands
)
set(TQDRW_PATTERN_COUNT 24)

# Appends to the variable var the resource lines of cells (1-bit raw
# RT_BITMAP data: a packed DIB of information header, two colours and rows
# bottom-up, in 16-bit words), each cell repeated over width x height dots
# (width a multiple of 16): one bitmap a cell with ids from first_id, or
# with STACKED one bitmap first_id holding the cells one under the other.
function(pattern_bitmaps_rc var first_id width height)
    cmake_parse_arguments(P "STACKED" "" "CELLS" ${ARGN})
    set(bitmaps)
    if(P_STACKED)
        list(LENGTH P_CELLS n)
        set(bitmaps "${P_CELLS}")
        string(REPLACE ";" "|" bitmaps "${bitmaps}")
        math(EXPR full_height "${height} * ${n}")
    else()
        set(bitmaps ${P_CELLS})
        set(full_height ${height})
    endif()
    math(EXPR row_words "${width} / 16")
    math(EXPR bytes "${width} / 8 * ${full_height}")
    set(rc "${${var}}")
    set(id ${first_id})
    foreach(bitmap ${bitmaps})
        string(REPLACE "|" ";" cells "${bitmap}")
        # BITMAPINFOHEADER: size 40, width, height, 1 plane, 1 bit, no
        # compression, the bytes of rows, resolution 0, 2 colours; colour 0
        # white, colour 1 black.
        set(data "0x0028L, ${width}L, ${full_height}L, 1, 1, 0L, ${bytes}L, 0L, 0L, 2L, 2L, 0xFFFF, 0x00FF, 0x0000, 0x0000")
        math(EXPR last "${full_height} - 1")
        foreach(j RANGE ${last})
            math(EXPR y "${last} - ${j}")
            math(EXPR c "${y} / ${height}")
            math(EXPR r "${y} % 8")
            list(GET cells ${c} cell)
            string(REPLACE " " ";" rows "${cell}")
            list(GET rows ${r} byte)
            foreach(k RANGE 1 ${row_words})
                string(APPEND data ", 0x${byte}${byte}")
            endforeach()
        endforeach()
        string(APPEND rc "${id} 2 { ${data} }\n")
        math(EXPR id "${id} + 1")
    endforeach()
    set(${var} "${rc}" PARENT_SCOPE)
endfunction()

# Writes a resource script, replacing the file only when its text changed.
function(pattern_write_rc out text)
    file(WRITE ${out}.tmp "${text}")
    configure_file(${out}.tmp ${out} COPYONLY)
endfunction()

# TQDrw's script: the shape patterns as bitmaps 8001-8024 of 64 x 32 dots.
function(tqdrw_write_pattern_rc out)
    set(rc "// Fill patterns of shapes, generated from patterns.cmake.\n")
    list(SUBLIST PATTERN_CELLS 0 ${TQDRW_PATTERN_COUNT} cells)
    pattern_bitmaps_rc(rc 8001 64 32 CELLS ${cells})
    pattern_write_rc(${out} "${rc}")
endfunction()
