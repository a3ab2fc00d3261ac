#!/usr/bin/env bash
# Makes the Landlord table's voices, effects and background music into
# <assets folder>/games/Sound/qmk/. Run by hand when the sounds change; the output is kept in the
# repository so that the build does not need these tools (espeak-ng, sox).
#   assets/tools/mksounds.sh assets
#
# Voices are Mandarin speech from espeak-ng (voice "cmn"); the female voice (digit 0) and the
# male voice (digit 1) differ by pitch and speed. Everything is stored as 11025 Hz mono 8-bit
# PCM ".wav", small enough for the repository.
set -euo pipefail
root=${1:?usage: mksounds.sh <assets folder>}
out="$root/games/Sound/qmk"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

encode() {  # encode <input> <output name>: trim the speech's silence, normalise, store small
    sox -R "$1" -r 11025 -c 1 -b 8 -e unsigned-integer "$out/$2" \
        silence 1 0.02 1% reverse silence 1 0.02 1% reverse norm -1
}

store() {  # store <input> <output name>: effects are short already; normalise, store small
    sox -R "$1" -r 11025 -c 1 -b 8 -e unsigned-integer "$out/$2" norm -1
}

say() {  # say <voice digit> <output name> <text>
    local pitch speed
    if [ "$1" = 1 ]; then pitch=28 speed=165; else pitch=88 speed=175; fi
    espeak-ng -v cmn -p "$pitch" -s "$speed" -w "$tmp/say.wav" "$3"
    encode "$tmp/say.wav" "$2"
}

# Rank names by rank index 1..15 (ace .. king, small joker, big joker).
ranks=(x 尖 二 三 四 五 六 七 八 九 十 勾 圈 凯 小王 大王)
# File numbers of the announcements, per voice digit (index = rank index or type code).
single0=(x 9 0 1 2 3 4 5 6 7 8 10 13 11 73 18)
single1=(x 9 0 1 2 3 4 5 6 7 8 10 13 11 74 19)
pair0=(x 35 22 23 24 25 26 27 28 29 30 31 33 32)
pair1=(x 36 23 24 25 26 27 28 29 30 31 32 34 33)
# type codes 3..19
types=(三个 三带一 三带一对 炸弹 四带二 四带两对 顺子 连对 飞机 飞机 飞机 飞机 飞机 飞机 飞机 飞机 王炸)
type0=(55 49 50 67 61 62 58 57 54 54 54 54 54 54 54 54 41)
type1=(57 51 52 69 63 64 60 59 56 56 56 56 56 56 56 56 43)

for v in 0 1; do
    declare -n singles="single$v" pairs="pair$v" typenums="type$v"
    for i in $(seq 1 15); do say "$v" "($v-${singles[$i]}).wav" "${ranks[$i]}"; done
    for i in $(seq 1 13); do say "$v" "($v-${pairs[$i]}).wav" "对${ranks[$i]}"; done
    for i in $(seq 0 16); do say "$v" "($v-${typenums[$i]}).wav" "${types[$i]}"; done
    say "$v" "One$v.wav" "一分"
    say "$v" "Two$v.wav" "两分"
    say "$v" "Three$v.wav" "三分"
    say "$v" "NoDeclare$v.wav" "不叫"
    say "$v" "Qiang$v.wav" "抢地主"
    say "$v" "NoQiang$v.wav" "不抢"
    say "$v" "Ming$v.wav" "明牌"
    say "$v" "Pass$v.wav" "不要"
    say "$v" "Better$v.wav" "大你"
    unset -n singles pairs typenums
done

# Effects.
fx() {  # fx <output name> <sox synth arguments...>
    local name=$1
    shift
    sox -R -n -r 22050 -c 1 "$tmp/fx.wav" "$@"
    store "$tmp/fx.wav" "$name"
}
fx Ready.wav synth 0.12 sine 880 : synth 0.18 sine 1320 fade 0 0.18 0.1
fx Start.wav synth 0.1 sine 523 : synth 0.1 sine 659 : synth 0.1 sine 784 : synth 0.25 sine 1047 fade 0 0.25 0.15
fx GameOver.wav synth 0.2 sine 784 : synth 0.2 sine 659 : synth 0.4 sine 523 fade 0 0.4 0.3
fx PutCard.wav synth 0.06 pinknoise fade 0 0.06 0.05 highpass 800
fx Pass.wav synth 0.15 sine 440 fade 0 0.15 0.12
fx Bomb.wav synth 0.9 brownnoise fade 0 0.9 0.8 lowpass 400
fx Clock.wav synth 0.06 square 1800 fade 0 0.06 0.04
fx Win.wav synth 0.12 sine 523 : synth 0.12 sine 659 : synth 0.12 sine 784 : synth 0.12 sine 1047 : synth 0.4 sine 1319 fade 0 0.4 0.3
fx Lose.wav synth 0.25 sine 392 : synth 0.25 sine 349 : synth 0.5 sine 262 fade 0 0.5 0.4

# Background music: a calm four-chord loop of about 12 seconds, made to repeat seamlessly.
chord() {  # chord <file> <root Hz> <third Hz> <fifth Hz>
    sox -R -n -r 22050 -c 1 "$1" synth 3 pluck "$2" synth 3 sine mix "$3" synth 3 sine mix "$4" \
        fade 0.05 3 0.4 gain -10
}
chord "$tmp/c1.wav" 262 330 392
chord "$tmp/c2.wav" 220 262 330
chord "$tmp/c3.wav" 175 220 262
chord "$tmp/c4.wav" 196 247 294
sox "$tmp/c1.wav" "$tmp/c2.wav" "$tmp/c3.wav" "$tmp/c4.wav" "$tmp/music.wav"
sox -R "$tmp/music.wav" -r 11025 -c 1 -b 8 -e unsigned-integer "$out/BackMusic.wav" norm -6
