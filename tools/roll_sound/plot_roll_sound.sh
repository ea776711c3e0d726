#!/usr/bin/env bash
# Draws the roll sound as one 900 x 300 picture: the waveform of both channels above a spectrogram
# of the left channel, on a shared time axis in seconds.
# Needs sox (with libsox-fmt-all for Ogg Vorbis) and gnuplot.
# Usage: plot_roll_sound.sh INPUT.ogg OUTPUT.png
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 INPUT.ogg OUTPUT.png" >&2
  exit 2
fi
in=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds=$(soxi -D "$in")
sox "$in" -t dat "$work/wave.dat"
# Raw spectrogram: no axes of its own, gnuplot lays it under the waveform's time axis.
sox "$in" -n remix 1 spectrogram -r -x 800 -y 257 -z 90 -o "$work/spectrogram.png"

gnuplot <<EOF
set terminal pngcairo size 900,300 font "DejaVu Sans,8"
set output "$out"
set datafile commentschars ";"
set multiplot layout 2,1 title "Tumblora roll sound"
set lmargin 9
set rmargin 2
set xrange [0:$seconds]
set format x ""
set tmargin 1.5
set bmargin 0.5
set ylabel "amplitude"
set yrange [-1:1]
set ytics 0.5
set key top right horizontal samplen 1
plot "$work/wave.dat" using 1:2 with lines lc rgb "#1f5fa0" title "left", \
     "" using 1:3 with lines lc rgb "#d07020" title "right"
set format x "%.1f"
set xlabel "time (s)" offset 0,0.5
set tmargin 0.5
set bmargin 2.5
set ylabel "kHz"
set yrange [0:22.05]
set ytics 5
unset key
plot "$work/spectrogram.png" binary filetype=png dx=($seconds/800.0) dy=(22.05/257.0) with rgbimage notitle
unset multiplot
EOF
