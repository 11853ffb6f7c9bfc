"""Pillow's side of the image interop tests.

decode IN OUT FORMAT       OUT gets "OK MODE W H\n" and the pixels (P: 768
                           palette bytes, then indices; RGB: R G B per pixel),
                           or "ERR message\n" when Pillow refuses the file.
write_rgb RAW W H OUT [orientation=1|-1] [id=TEXT] [rle=1]
                           a 24-bit TGA from raw R G B bytes.
write_p RAW PALETTE W H OUT
                           an 8-bit palettised PCX from indices and 768
                           8-bit palette bytes.
"""
import sys

from PIL import Image


def decode(source, out, fmt):
    try:
        im = Image.open(source, formats=[fmt])
        im.load()
        if im.mode == "P":
            palette = bytes(im.getpalette()[:768]).ljust(768, b"\0")
            payload = palette + im.tobytes()
        elif im.mode == "RGB":
            payload = im.tobytes()
        else:
            raise ValueError("mode " + im.mode)
        head = "OK %s %d %d\n" % (im.mode, im.size[0], im.size[1])
        data = head.encode() + payload
    except Exception as error:  # any refusal is reported, not raised
        data = ("ERR %s\n" % error).encode()
    with open(out, "wb") as f:
        f.write(data)


def options(args):
    return dict(arg.split("=", 1) for arg in args)


def write_rgb(raw, width, height, out, *rest):
    opts = options(rest)
    with open(raw, "rb") as f:
        im = Image.frombytes("RGB", (int(width), int(height)), f.read())
    kwargs = {"format": "TGA"}
    if "orientation" in opts:
        kwargs["orientation"] = int(opts["orientation"])
    if "id" in opts:
        kwargs["id_section"] = opts["id"].encode()
    if opts.get("rle") == "1":
        kwargs["compression"] = "tga_rle"
    im.save(out, **kwargs)


def write_p(raw, palette, width, height, out):
    with open(raw, "rb") as f:
        im = Image.frombytes("P", (int(width), int(height)), f.read())
    with open(palette, "rb") as f:
        im.putpalette(f.read())
    im.save(out, format="PCX")


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    {"decode": decode, "write_rgb": write_rgb, "write_p": write_p}[command](*args)
