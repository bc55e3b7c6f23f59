# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for pulszonen: its options, the values of those that take a fixed set, and
# file or folder names where a path is asked for.

_pulszonen() {
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --level)
            mapfile -t COMPREPLY < <(compgen -W '0 1 2 3 4 5 6' -- "$cur")
            return ;;
        --gender)
            mapfile -t COMPREPLY < <(compgen -W 'm w Männlich Weiblich' -- "$cur")
            return ;;
        --sport)
            mapfile -t COMPREPLY < <(compgen -W 'Laufen' -- "$cur")
            return ;;
        --format)
            mapfile -t COMPREPLY < <(compgen -W 'BMP GIF JPEG PNG EMF SVG PDF' -- "$cur")
            return ;;
        --size)
            mapfile -t COMPREPLY < <(compgen -W '640x480 800x600 1024x768 1600x1200' -- "$cur")
            return ;;
        --plan)
            mapfile -t COMPREPLY < <(compgen -W 'ga1 ga12 intervalle' -- "$cur")
            return ;;
        --hfmax | --age | --name | --jobs | --minutes | --repeats | --rest | --athlete | --from | --squad)
            return ;;
        --diary | --backup)
            _filedir '@(sqlite|SQLITE)'
            return ;;
        --import)
            _filedir
            return ;;
        --session)
            _filedir '@(fit|tcx|gpx|FIT|TCX|GPX|fit.gz|tcx.gz|gpx.gz|FIT.gz|TCX.gz|GPX.gz)'
            return ;;
        --workout | --plan-file)
            _filedir '@(fit|FIT)'
            return ;;
        --target)
            mapfile -t COMPREPLY < <(compgen -W 'bpm percent' -- "$cur")
            return ;;
        --csv)
            _filedir '@(csv|CSV|txt|TXT)'
            [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
            return ;;
        --report | --overview)
            _filedir '@(pdf|PDF)'
            return ;;
        --chart)
            _filedir '@(bmp|gif|jpg|jpeg|png|emf|svg|pdf|BMP|GIF|JPG|JPEG|PNG|EMF|SVG|PDF)'
            return ;;
        --report-dir | --workout-dir)
            _filedir -d
            return ;;
    esac
    $split && return

    # After --session, further words are more session files.
    local i
    for ((i = cword - 1; i > 0; i--)); do
        [[ ${words[i]} == -* ]] || continue
        if [[ ${words[i]} == --session && $cur != -* ]]; then
            _filedir '@(fit|tcx|gpx|FIT|TCX|GPX|fit.gz|tcx.gz|gpx.gz|FIT.gz|TCX.gz|GPX.gz)'
            return
        fi
        # After --import, more files, folders and archives.
        if [[ ${words[i]} == --import && $cur != -* ]]; then
            _filedir
            return
        fi
        break
    done

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--hfmax --age --level --gender --sport --json
            --csv --chart --format --size --report --name --report-dir --jobs --overview
            --landscape --session --workout --workout-dir --plan --minutes --repeats --rest
            --diary --import --athlete --sessions --from --squad --backup --upgrade
            --strict --plan-file --max-hr --target
            --season --weeks --until --season-report --season-dir
            --help --version' \
            -- "$cur")
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    fi
} &&
    complete -F _pulszonen pulszonen
