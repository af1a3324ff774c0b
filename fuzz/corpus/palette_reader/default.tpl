#
# TREL Palette file
#
# The 16 colours of the PAL VIC-II (6569) as measured and published by
# Philip Timmermann in "Calculating the color palette of the VIC II"
# (pepto.de, 2001): luminance levels measured on PAL machines, hue angles
# and saturation from the chip's colour-difference signals. The dither
# column is not used for display and is 0 throughout.
#
# Syntax:
# Red Green Blue Dither
#

# Black
00 00 00 0

# White
FF FF FF 0

# Red
68 37 2B 0

# Cyan
70 A4 B2 0

# Purple
6F 3D 86 0

# Green
58 8D 43 0

# Blue
35 28 79 0

# Yellow
B8 C7 6F 0

# Orange
6F 4F 25 0

# Brown
43 39 00 0

# Light Red
9A 67 59 0

# Dark Gray
44 44 44 0

# Medium Gray
6C 6C 6C 0

# Light Green
9A D2 84 0

# Light Blue
6C 5E B5 0

# Light Gray
95 95 95 0
