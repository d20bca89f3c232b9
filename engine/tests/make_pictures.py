"""Makes the pictures that engine_tests embeds in a format file: a 1-bit
and a 24-bit BMP drawn with Pillow."""
import os
import sys
from PIL import Image, ImageDraw

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
mono = Image.new("1", (37, 21), 1)
ImageDraw.Draw(mono).rectangle((3, 4, 20, 15), fill=0)
mono.save(os.path.join(folder, "embed_1.bmp"))
colour = Image.new("RGB", (16, 9), (200, 30, 60))
ImageDraw.Draw(colour).line((0, 0, 15, 8), fill=(0, 90, 255))
colour.save(os.path.join(folder, "embed_2.bmp"))
