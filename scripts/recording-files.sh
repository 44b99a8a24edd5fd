# shellcheck shell=bash
# Sourced by the scripts that copy a recording before they open it.
#
# recording_files RECORDING: prints, one a line, the files that make up the recording, relative to
# its folder: every file of the recording's own name (a header with its markers and samples, a CTF
# data set's files), the BIDS tables beside it (<entities>_events.tsv, _channels.tsv,
# _electrodes.tsv), and for a BrainVision header also the data and marker files its DataFile and
# MarkerFile name, which may have other names than the header (test_v2.vhdr naming test.eeg). A
# name given with an absolute path is read from where it is and not printed.
recording_files() {
  local recording=$1 dir stem f key value
  dir=$(dirname "$recording")
  stem=$(basename "${recording%.*}")
  {
  for f in "$dir/$stem".*; do
    [ -f "$f" ] && basename "$f"
  done
  # The BIDS tables the workbench reads beside a recording: its name up to the last "_" (all of
  # it without one), then "_events.tsv" and the like.
  local prefix=${stem%_*}
  for f in "$dir/${prefix}_"{events,channels,electrodes}.tsv; do
    [ -f "$f" ] && basename "$f"
  done
  case "${recording,,}" in
    *.vhdr | *.ahdr)
      # Keys are matched without regard to case; values lose a carriage return and blanks at the end.
      while IFS='=' read -r key value; do
        key=$(tr -d '[:space:]' <<<"$key")
        case "${key,,}" in datafile | markerfile) ;; *) continue ;; esac
        value=${value%$'\r'}
        value=${value%"${value##*[![:space:]]}"}
        value=${value//\\//}
        [ -n "$value" ] && [ "${value#/}" = "$value" ] && [ -f "$dir/$value" ] && echo "$value"
      done <"$recording"
      ;;
  esac
  } | sort -u
}

# copy_recording RECORDING FOLDER: copies the files of recording_files into FOLDER, keeping their
# names (and sub-folders) relative to the recording's folder.
copy_recording() {
  local recording=$1 folder=$2 dir f
  dir=$(dirname "$recording")
  while read -r f; do
    mkdir -p "$folder/$(dirname "$f")"
    cp "$dir/$f" "$folder/$f"
  done < <(recording_files "$recording")
}
