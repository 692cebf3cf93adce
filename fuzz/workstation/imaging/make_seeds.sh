#!/usr/bin/env bash
# Writes the seed pages of the page file fuzz targets with ImageMagick: small pages of every
# kind each reader takes (colour, grey, palette, bilevel, alpha, 16 bits, progressive and
# interlaced, compressed every way the formats allow, several pages, an EXIF orientation).
#   make_seeds.sh SEEDS_FOLDER
set -euo pipefail
out="$1"
mkdir -p "$out/pagejpeg" "$out/pagepng" "$out/pagetiff" "$out/pagebmp"
src=(-size 48x36 gradient:red-blue -fill black -draw "rectangle 8,8 20,20")
convert "${src[@]}" -quality 85 "$out/pagejpeg/colour.jpg"
convert "${src[@]}" -colorspace Gray "$out/pagejpeg/grey.jpg"
convert "${src[@]}" -interlace JPEG "$out/pagejpeg/progressive.jpg"
convert "${src[@]}" -orient RightTop -density 300 -units PixelsPerInch "$out/pagejpeg/turned.jpg"
convert "${src[@]}" -colorspace CMYK "$out/pagejpeg/cmyk.jpg"
convert "${src[@]}" "PNG24:$out/pagepng/colour.png"
convert "${src[@]}" -colors 16 "PNG8:$out/pagepng/palette.png"
convert "${src[@]}" -colorspace Gray -depth 16 "$out/pagepng/grey16.png"
convert "${src[@]}" -alpha set -channel A -evaluate set 50% "PNG32:$out/pagepng/alpha.png"
convert "${src[@]}" -interlace PNG -density 118 -units PixelsPerCentimeter "$out/pagepng/interlaced.png"
convert "${src[@]}" -monochrome "$out/pagepng/bilevel.png"
convert "${src[@]}" -monochrome -compress Group4 "$out/pagetiff/g4.tif"
convert "${src[@]}" -monochrome -compress Fax "$out/pagetiff/g3.tif"
convert "${src[@]}" -compress LZW "$out/pagetiff/lzw.tif"
convert "${src[@]}" -compress JPEG "$out/pagetiff/jpeg.tif"
convert "${src[@]}" -compress RLE -colors 8 "$out/pagetiff/packbits-palette.tif"
convert "${src[@]}" -depth 16 -compress Zip "$out/pagetiff/deflate16.tif"
convert "${src[@]}" \( "${src[@]}" -monochrome \) -compress LZW "$out/pagetiff/two-pages.tif"
convert "${src[@]}" -alpha set "$out/pagetiff/alpha.tif"
convert "${src[@]}" "BMP3:$out/pagebmp/colour24.bmp"
convert "${src[@]}" -colors 16 -type Palette "BMP3:$out/pagebmp/palette8.bmp"
convert "${src[@]}" -colors 16 -type Palette -compress RLE "BMP3:$out/pagebmp/rle8.bmp"
convert "${src[@]}" -monochrome "BMP3:$out/pagebmp/bilevel.bmp"
convert "${src[@]}" -alpha set "BMP:$out/pagebmp/alpha32.bmp"
