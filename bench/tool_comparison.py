#!/usr/bin/env python3
"""zelkimg beside ffmpeg, ImageMagick and vips on everyday jobs: reductions
large and small, enlargements, JPEG in and out, y4m to PNG frames, a batch
of files and a pipe. For each tool that can do a job: the median wall time,
the size of what it wrote, and its PSNR against a stated reference.
Writes a Markdown page.

  bench/tool_comparison.py --zelkimg BUILD/tools/zelkimg --out docs/tool-comparison.md
      [--before OLD/zelkimg] [--runs 3] [--work DIR]

--before adds rows for another build of zelkimg (the tool before a
change), run with the options it knows."""
import argparse
import os
import platform
import shutil
import statistics
import subprocess
import tempfile
import time

import numpy

THREADS = 4  # for the batch and the frame jobs, in every tool


def run(command, **kwargs):
    """Runs a command (a list, or a string for bash) and fails loudly."""
    shell = isinstance(command, str)
    result = subprocess.run(["bash", "-c", command] if shell else command,
                            stderr=subprocess.PIPE, **kwargs)
    if result.returncode != 0:
        raise SystemExit("failed: %s\n%s" % (command, result.stderr.decode(errors="replace")))
    return result


def ffmpeg(*args, stdin=None):
    return run(["ffmpeg", "-v", "error", "-nostdin", "-y"] + list(args), input=stdin,
               stdout=subprocess.PIPE).stdout


def decode(path, width, height):
    """The pixels of a picture file (or a numbered sequence) as ffmpeg decodes them."""
    data = ffmpeg("-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-")
    return numpy.frombuffer(data, numpy.uint8).reshape(-1, height, width, 3)


def area_weights(source, target):
    """target x source matrix: each output sample the mean of the source
    interval it covers, partial samples weighted by their overlap."""
    weights = numpy.zeros((target, source))
    step = source / target
    for i in range(target):
        start, end = i * step, (i + 1) * step
        for j in range(int(start), min(source, int(numpy.ceil(end)))):
            weights[i, j] = min(end, j + 1) - max(start, j)
    return weights / step


def area_average(pixels, width, height):
    rows = area_weights(pixels.shape[0], height)
    columns = area_weights(pixels.shape[1], width)
    return numpy.stack([rows @ pixels[:, :, c].astype(float) @ columns.T for c in range(3)], -1)


def psnr(outputs, references):
    """Over all frames or files together."""
    error, count = 0.0, 0
    for out, ref in zip(outputs, references):
        difference = out.astype(float) - ref
        error += float((difference * difference).sum())
        count += difference.size
    return 10 * numpy.log10(255.0 ** 2 * count / error) if error else float("inf")


def photo_like(width, height, seed):
    """Smooth colour fields, sharp-edged shapes and a little noise: what a
    camera picture asks of a resize, without shipping one."""
    rng = numpy.random.default_rng(seed)
    y, x = numpy.mgrid[0:height, 0:width] / max(width, height)
    picture = numpy.stack([120 + 90 * numpy.sin(3 * x + 2 * y + seed),
                           130 + 80 * numpy.cos(4 * y - x),
                           110 + 70 * numpy.sin(5 * (x + y) + 1)], -1)
    for _ in range(12):
        left, top = rng.integers(0, width * 3 // 4), rng.integers(0, height * 3 // 4)
        w, h = rng.integers(width // 20, width // 4), rng.integers(height // 20, height // 4)
        picture[top:top + h, left:left + w] = rng.integers(0, 256, 3)
    picture += rng.normal(0, 3, picture.shape)
    return numpy.clip(picture, 0, 255).round().astype(numpy.uint8)


def write_picture(pixels, path, jpeg_quality=None):
    """PNG or (quality 2 on ffmpeg's scale, about 95) JPEG of an array, by ffmpeg."""
    height, width, _ = pixels.shape
    extra = ["-q:v", "2", "-pix_fmt", "yuvj420p"] if path.endswith(".jpg") else []
    ffmpeg("-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "%dx%d" % (width, height), "-i", "-",
           *extra, path, stdin=pixels.tobytes())


class Bench:
    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="zelk-tools-", dir=args.work)
        self.magick = shutil.which("convert-im6.q16") or shutil.which("magick")
        self.vips = shutil.which("vips")
        self.sections = []

    def path(self, name):
        return os.path.join(self.work, name)

    def timed(self, command):
        """Median wall time of the command, each run into an emptied out/;
        or the first line of its error when it fails."""
        times = []
        for _ in range(self.args.runs):
            shutil.rmtree(self.path("out"), ignore_errors=True)
            os.mkdir(self.path("out"))
            start = time.perf_counter()
            try:
                run(command, cwd=self.work, stdout=subprocess.DEVNULL)
            except SystemExit as failure:
                return str(failure).splitlines()[-1][:120]
            times.append(time.perf_counter() - start)
        return statistics.median(times)

    def shown(self, command):
        """The command as the page shows it: programs by name, the batch's
        files by their pattern."""
        text = command if isinstance(command, str) else " ".join(command)
        text = text.replace(self.work + "/", "").replace(self.args.zelkimg, "zelkimg")
        if self.args.before:
            text = text.replace(self.args.before, "zelkimg")
        for program in (self.magick, self.vips):
            if program:
                text = text.replace(program, os.path.basename(program))
        return text.replace(" ".join("batch/shot%02d.jpg" % i for i in range(24)), "batch/*.jpg")

    def job(self, title, reference_text, rows, outputs, references, width, height):
        """rows: (tool, command) pairs; outputs: the files a run leaves in out/
        (a numbered pattern, or a list), decoded and scored against references."""
        lines = ["", "### " + title, "", "Reference: " + reference_text + ".", "",
                 "| Tool | Command | Time | Output | PSNR |", "|---|---|---|---|---|"]
        for tool, command in rows:
            if command is None:
                lines.append("| %s | cannot do this job | | | |" % tool)
                continue
            seconds = self.timed(command)
            shown = "`%s`" % self.shown(command).replace("|", "\\|")
            if isinstance(seconds, str):
                lines.append("| %s | %s | failed: %s | | |" % (tool, shown, seconds))
                continue
            names = outputs if isinstance(outputs, list) else [outputs]
            size = sum(os.path.getsize(os.path.join(self.path("out"), n))
                       for n in os.listdir(self.path("out")))
            if names == ["all.rgb"]:
                data = numpy.fromfile(self.path("out/all.rgb"), numpy.uint8)
                decoded = [data.reshape(-1, height, width, 3)]
            else:
                decoded = [decode(os.path.join(self.path("out"), n), width, height) for n in names]
            score = psnr([f for d in decoded for f in d], [r for r in references])
            lines.append("| %s | %s | %.3f s | %.0f kB | %.1f dB |" % (
                tool, shown, seconds, size / 1000, score))
            print("%s / %s: %.3f s, %d bytes, %.1f dB" % (title, tool, seconds, size, score),
                  flush=True)
        self.sections.append("\n".join(lines))

    def zelkimg_rows(self, arguments, new_arguments=()):
        """zelkimg's row, and the earlier build's (without options it lacks)."""
        rows = [("zelkimg", [self.args.zelkimg] + arguments + list(new_arguments))]
        if self.args.before:
            rows.append(("zelkimg before", [self.args.before] + arguments))
        return rows

    def picture_job(self, title, reference_text, source, pixels_ref, width, height, out,
                    quality_args=None):
        """One picture in, one out, the same target size for every tool."""
        size = "%dx%d" % (width, height)
        jpeg = out.endswith(".jpg")
        rows = self.zelkimg_rows(["resize", source, "out/" + out, "--size", size])
        rows.append(("ffmpeg", ["ffmpeg", "-v", "error", "-nostdin", "-i", source, "-vf",
                                "scale=%d:%d" % (width, height)] +
                     (["-q:v", "2"] if jpeg else []) + ["out/" + out]))
        rows.append(("ImageMagick", [self.magick, source, "-resize", size + "!"] +
                     (["-quality", "90"] if jpeg else []) + ["out/" + out]
                     if self.magick else None))
        rows.append(("vips", [self.vips, "thumbnail", source,
                              "out/" + out + ("[Q=90]" if jpeg else ""), str(width), "--height",
                              str(height), "--size", "force"] if self.vips else None))
        self.job(title, reference_text, rows, out, [pixels_ref], width, height)

    def prepare_and_run(self):
        print("tool comparison: making the inputs in %s" % self.work, flush=True)
        # 1. 8K to 1080p: exactly 4x, so the 4x4 box average is the ideal.
        eight_k = numpy.frombuffer(ffmpeg("-f", "lavfi", "-i", "testsrc2=size=7680x4320",
                                          "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                                          "rgb24", "-"), numpy.uint8).reshape(4320, 7680, 3)
        write_picture(eight_k, self.path("8k.png"))
        box = eight_k.reshape(1080, 4, 1920, 4, 3).astype(float).mean(axis=(1, 3))
        del eight_k
        self.picture_job("8K PNG to 1080p PNG (a 4x reduction)",
                         "the 4x4 box average of the 7680x4320 `testsrc2` source, which is what "
                         "zelkimg's two exact halvings compute; the sharper kernels of the others "
                         "depart from it by design",
                         "8k.png", box, 1920, 1080, "small.png")
        # 2. A small reduction, 1.5x.
        photo = photo_like(1920, 1080, seed=1)
        write_picture(photo, self.path("photo.png"))
        self.picture_job("1080p PNG to 1280x720 PNG (a 1.5x reduction)",
                         "the area average of the 1920x1080 source (each output pixel the "
                         "mean of the source area it covers)",
                         "photo.png", area_average(photo, 1280, 720), 1280, 720, "720p.png")
        # 3. A camera-sized JPEG to a thumbnail.
        big = photo_like(4000, 3000, seed=2)
        write_picture(big, self.path("camera.jpg"))
        decoded = decode(self.path("camera.jpg"), 4000, 3000)[0]
        self.picture_job("12 MP JPEG to a 400x300 JPEG thumbnail (a 10x reduction)",
                         "the area average of the 4000x3000 source as ffmpeg decodes it",
                         "camera.jpg", area_average(decoded, 400, 300), 400, 300, "thumb.jpg")
        del big, decoded
        # 4, 5. Enlargements, against the picture the small one was made from.
        write_picture(area_average(photo, 640, 360).round().astype(numpy.uint8),
                      self.path("360p.png"))
        self.picture_job("640x360 PNG to 1080p PNG (a 3x enlargement)",
                         "the 1920x1080 picture whose area average the 640x360 source is",
                         "360p.png", photo.astype(float), 1920, 1080, "big.png")
        write_picture(area_average(photo, 960, 540).round().astype(numpy.uint8),
                      self.path("540p.jpg"))
        self.picture_job("960x540 JPEG to 1080p JPEG (a 2x enlargement)",
                         "the 1920x1080 picture whose area average the 960x540 source is",
                         "540p.jpg", photo.astype(float), 1920, 1080, "big.jpg")
        self.batch_job()
        self.frame_jobs()

    def batch_job(self):
        os.mkdir(self.path("batch"))
        names, references = [], []
        for i in range(24):
            pixels = photo_like(1920, 1080, seed=10 + i)
            names.append("shot%02d.jpg" % i)
            write_picture(pixels, self.path("batch/" + names[-1]))
            references.append(area_average(decode(self.path("batch/" + names[-1]), 1920, 1080)[0],
                                           1280, 720))
        files = " ".join("batch/" + n for n in names)
        def each(command):
            return "printf '%%s\\n' %s | xargs -P%d -I{} %s" % (files, THREADS, command)
        rows = self.zelkimg_rows(["resize"] + ["batch/" + n for n in names] +
                                 ["--out-dir", "out", "--size", "1280x720", "--threads",
                                  str(THREADS)])
        rows.append(("ffmpeg", each("sh -c 'ffmpeg -v error -nostdin -i {} -vf scale=1280:720 "
                                    "-q:v 2 out/$(basename {})'")))
        rows.append(("ImageMagick", each("sh -c '%s {} -resize 1280x720! -quality 90 "
                                         "out/$(basename {})'" % self.magick)
                     if self.magick else None))
        rows.append(("vips", each("sh -c '%s thumbnail {} out/$(basename {})[Q=90] 1280 "
                                  "--height 720 --size force'" % self.vips)
                     if self.vips else None))
        self.job("A batch: 24 1080p JPEGs to 1280x720 JPEGs, %d at a time" % THREADS,
                 "the area average of each source as ffmpeg decodes it; the PSNR of all 24 "
                 "together", rows, names, references, 1280, 720)

    def frame_jobs(self):
        frames = ffmpeg("-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-frames:v",
                        "50", "-f", "rawvideo", "-pix_fmt", "rgb24", "-")
        ffmpeg("-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "1920x1080", "-i", "-", "-vf",
               "scale=out_color_matrix=bt601:out_range=tv", "-pix_fmt", "yuv420p",
               "-color_range", "tv", "-f", "yuv4mpegpipe", self.path("clip.y4m"), stdin=frames)
        source = numpy.frombuffer(frames, numpy.uint8).reshape(-1, 1080, 1920, 3)
        reference = "the 50 RGB `testsrc2` frames ffmpeg made the y4m from (BT.601, limited range)"
        rows = self.zelkimg_rows(["convert", "clip.y4m", "out/f_%04d.png", "--threads",
                                  str(THREADS)])
        rows.insert(1, ("zelkimg --matrix bt601", [self.args.zelkimg, "convert", "clip.y4m",
                                                   "out/f_%04d.png", "--threads", str(THREADS),
                                                   "--matrix", "bt601"]))
        rows.append(("ffmpeg", ["ffmpeg", "-v", "error", "-nostdin", "-threads", str(THREADS), "-i",
                                "clip.y4m", "-threads", str(THREADS), "-start_number", "0",
                                "out/f_%04d.png"]))
        rows += [("ImageMagick", None), ("vips", None)]
        self.job("y4m to PNG frames: 50 frames of 1080p, %d threads" % THREADS, reference, rows,
                 "f_%04d.png", source, 1920, 1080)
        pipe = "cat clip.y4m | %s | cat > out/all.rgb"
        zelk = "%s convert - - --format rgb --threads %d" % (self.args.zelkimg, THREADS)
        rows = [("zelkimg", pipe % zelk), ("zelkimg --matrix bt601", pipe % (zelk + " --matrix bt601"))]
        if self.args.before:
            rows.append(("zelkimg before", pipe % zelk.replace(self.args.zelkimg, self.args.before)))
        rows.append(("ffmpeg", pipe % ("ffmpeg -v error -threads %d -f yuv4mpegpipe -i - -f rawvideo "
                                       "-pix_fmt rgb24 -" % THREADS)))
        rows += [("ImageMagick", None), ("vips", None)]
        self.job("A pipe: the same y4m on standard input to raw RGB on standard output",
                 reference, rows, ["all.rgb"], source, 1920, 1080)

    def versions(self):
        def first_line(command):
            try:
                return run(command, stdout=subprocess.PIPE).stdout.decode().splitlines()[0]
            except (SystemExit, OSError, IndexError):
                return "not installed"
        parts = [first_line([self.args.zelkimg, "--version"]),
                 " ".join(first_line(["ffmpeg", "-version"]).split()[:3]),
                 first_line([self.magick, "-version"]).replace("Version: ", "")
                 if self.magick else "ImageMagick not installed",
                 first_line([self.vips, "--version"]) if self.vips else "vips not installed"]
        return "; ".join(parts)

    def write(self):
        model = "unknown processor"
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
        head = """# zelkimg beside ffmpeg, ImageMagick and vips

Everyday jobs run by `make bench` (bench/tool_comparison.py), each with
every tool that can do it: the median wall time of %d runs, the size of what
it wrote, and the PSNR of its output against the reference each job names,
decoded by ffmpeg. %s, %d cores, %s; scratch files on %s.
Versions: %s.

Timings are indicative: the machine that wrote this page may have been
shared with other work while it ran. Each tool runs with its defaults and
the usual options for the job: bilinear (antialiased) for zelkimg, bicubic
for ffmpeg's scale, ImageMagick's `-resize` (its default filter), vips
`thumbnail` (its default kernel, shrink-on-load for JPEG); JPEG output at
quality 90 (zelkimg's default, `-quality 90`, `[Q=90]`) or `-q:v 2` for
ffmpeg; PNG output at each tool's default compression. The batch and frame
jobs run %d at a time: zelkimg's `--threads`, ffmpeg's `-threads`, and
`xargs -P%d` for the tools that take one file per run. "zelkimg before"
rows, where present, are the build before the latest change, with the
options it had.
""" % (self.args.runs, model, os.cpu_count(), platform.system(),
       run(["df", "-T", self.work], stdout=subprocess.PIPE).stdout.decode().split("\n")[1].split()[1],
       self.versions(), THREADS, THREADS)
        with open(self.args.out, "w") as page:
            page.write(head + "\n".join(self.sections) + "\n")
        shutil.rmtree(self.work)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--zelkimg", required=True)
    parser.add_argument("--before")
    parser.add_argument("--out", required=True)
    parser.add_argument("--runs", type=int, default=3)
    default_work = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    parser.add_argument("--work", default=default_work)
    args = parser.parse_args()
    args.zelkimg = os.path.abspath(args.zelkimg)
    if args.before:
        args.before = os.path.abspath(args.before)
    bench = Bench(args)
    bench.prepare_and_run()
    bench.write()
    print("tool comparison: wrote %s" % args.out)


if __name__ == "__main__":
    main()
