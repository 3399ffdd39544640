# Output megapixels per second of every job, hot and cold buffers, for the
# export, the peers (OpenCV, libyuv, swscale) and the memory-traffic floor. Call with
#   gnuplot -e "datafile='...'; outfile='...'" bench/plot.gp
# Data: bench/report.py's --plot-data (block 0 hot, block 1 cold).
if (!exists("datafile")) datafile = "build/bench/plot.dat"
if (!exists("outfile")) outfile = "docs/benchmarks.png"

set terminal pngcairo size 1400,1000 font "sans,10"
set output outfile
set datafile missing "?"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set logscale y
set yrange [10:*]
set ylabel "output megapixels per second (log scale)"
set grid ytics
set key outside top center horizontal
set xtics rotate by -30 nomirror
set multiplot layout 2,1

set title "ZelkImageUtils benchmark, one core, higher is better (a missing bar was not measured or failed)\nhot buffers (same buffers every call)"
plot datafile index 0 using 2:xtic(1) title "ZelkImageUtils export" lc rgb "#1b9e77", \
     '' index 0 using 3 title "OpenCV" lc rgb "#7570b3", \
     '' index 0 using 4 title "libyuv" lc rgb "#d95f02", \
     '' index 0 using 5 title "swscale" lc rgb "#e7298a", \
     '' index 0 using 6 title "traffic floor" lc rgb "#999999"

set title "cold buffers (pool larger than the last-level cache)"
plot datafile index 1 using 2:xtic(1) title "ZelkImageUtils export" lc rgb "#1b9e77", \
     '' index 1 using 3 title "OpenCV" lc rgb "#7570b3", \
     '' index 1 using 4 title "libyuv" lc rgb "#d95f02", \
     '' index 1 using 5 title "swscale" lc rgb "#e7298a", \
     '' index 1 using 6 title "traffic floor" lc rgb "#999999"
unset multiplot
