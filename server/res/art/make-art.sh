#!/usr/bin/env bash
# Draws the pictures of the server's resource library with ImageMagick:
# the program icon, the three slot status icons and the start-up picture.
# The results are kept in the sources; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
gothic=/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf

# A round status lamp of colour $2 with a mark ($3: check, cross, query).
lamp() {
    local size=$1 colour=$2 mark=$3 out=$4
    local s=$size r=$((size / 2 - 1)) c=$((size / 2))
    local w=$(( size >= 24 ? 3 : 2 ))
    local draw=()
    case $mark in
    check) draw=(-stroke white -strokewidth $w -fill none
                 -draw "polyline $((s*28/100)),$((s*52/100)) $((s*44/100)),$((s*68/100)) $((s*72/100)),$((s*34/100))") ;;
    cross) draw=(-stroke white -strokewidth $w
                 -draw "line $((s*32/100)),$((s*32/100)) $((s*68/100)),$((s*68/100))"
                 -draw "line $((s*68/100)),$((s*32/100)) $((s*32/100)),$((s*68/100))") ;;
    query) draw=(-fill white -stroke none -font "$gothic" -pointsize $((s*70/100)) -gravity center
                 -annotate +0+0 "?") ;;
    esac
    convert -size ${s}x${s} xc:none -fill "$colour" -stroke '#303030' -strokewidth 1 \
        -draw "circle $c,$c $c,$((c - r))" "${draw[@]}" "PNG32:$out"
}

icon() {
    local name=$1 colour=$2 mark=$3
    local parts=()
    for s in 16 24 32; do lamp $s "$colour" $mark "$tmp/$name$s.png"; parts+=("$tmp/$name$s.png"); done
    convert "${parts[@]}" "$name.ico"
}
icon offline '#d23c32' cross
icon online '#2f9e44' check
icon unknown '#8c8c8c' query

# The program icon: a printer with a label coming out, on a blue server tile.
program() {
    local s=$1 out=$2
    convert -size 48x48 xc:none \
        -fill '#1f5fa8' -stroke '#123a66' -strokewidth 1 -draw "roundrectangle 1,1 46,46 8,8" \
        -fill '#e8eef6' -stroke '#123a66' -draw "rectangle 9,20 38,34" \
        -fill white -stroke '#123a66' -draw "rectangle 14,8 33,20" \
        -fill white -stroke '#123a66' -draw "rectangle 14,30 33,42" \
        -stroke '#1f5fa8' -strokewidth 2 -draw "line 17,35 30,35" -draw "line 17,38 27,38" \
        -stroke none -fill '#2f9e44' -draw "circle 34,24 34,22" \
        -resize ${s}x${s} "PNG32:$out"
}
parts=()
for s in 16 24 32 48; do program $s "$tmp/zo$s.png"; parts+=("$tmp/zo$s.png"); done
convert "${parts[@]}" zoserver.ico

# The start-up picture: 460 x 200, the version text goes at the right of
# the band from y 150 (drawn by the program).
convert -size 460x200 gradient:'#f4f8fc'-'#c9dcf0' \
    -fill '#1f5fa8' -draw "rectangle 0,0 459,6" -draw "rectangle 0,193 459,199" \
    \( "$tmp/zo48.png" -resize 64x64 \) -geometry +28+36 -composite \
    -font "$gothic" -fill '#123a66' -pointsize 38 -annotate +108+78 "ZoServer" \
    -fill '#1f5fa8' -pointsize 20 -annotate +110+112 "TQ プリンタサーバ" \
    -fill '#303030' -pointsize 13 -annotate +30+180 "プリンタとの通信を準備しています..." \
    -fill white -draw "rectangle 300,148 459,172" \
    -type TrueColor "BMP3:socket_info.bmp"
