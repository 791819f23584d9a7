"""The broadcast cart record that the cart dialog filled, as a render writes it.

The Windows side fills the cart dialog of the render project as a user
does (title, artist, cart number, a start date, an end hour, a fade
ending), writes what the dialog showed, and renders the project to a
24-bit WAV file.  A chunk walk written here finds the "scot" chunk and
reads the record's fields at their offsets: each must hold what the
dialog showed, padded with spaces, the hours and the ending as their
bytes."""
import os

from talun_interop import check, finish, riff_chunks, run_windows, scratch_dir

out = scratch_dir("cartrender")
run_windows("DISABLED_CartRenderFiles.*", out)

# Control number and shown text of each field.
shown = {}
for line in open(os.path.join(out, "shown.txt"), encoding="latin-1").read().splitlines():
    key, _, value = line.partition("=")
    shown[int(key)] = value
check(len(shown) == 7, "the dialog's seven fields were written (%d)" % len(shown))


data = open(os.path.join(out, "cart.wav"), "rb").read()
check(data[:4] == b"RIFF" and data[8:12] == b"WAVE", "cart.wav is a WAV file")
top = dict(riff_chunks(data, 12, len(data)))
check(b"data" in top and len(top[b"data"]) > 0, "the file holds samples")
scot = top.get(b"scot")
check(scot is not None and len(scot) >= 424, "the file has a scot chunk of the 424-byte record")
if scot is not None and len(scot) >= 424:
    def text(offset, width, control):
        want = shown.get(control, "").encode("latin-1")
        got = scot[offset:offset + width]
        check(got == want[:width].ljust(width, b" "),
              "field at %d holds %r padded with spaces (%r)" % (offset, want, got))

    text(4, 43, 1275)      # title
    text(267, 34, 1269)    # artist
    text(47, 4, 1276)      # cart number
    text(65, 6, 1292)      # start date
    text(344, 6, 1274)     # recorded date
    end_hour = shown.get(1295, "")
    check(end_hour.isdigit() and scot[78] == 0x80 + int(end_hour),
          "the end hour %r is byte 0x%02X" % (end_hour, scot[78]))
    check(scot[77] == 0, "all start hours")
    check(shown.get(1272) == "Fade" and scot[337:338] == b"F", "the song fades (%r)" % scot[337:338])
    check(shown.get(1275) == "On Air Title", "the typed title was shown")
finish()
