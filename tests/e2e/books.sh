# Record books for the end-to-end tests, written byte by byte: each field a length byte and
# its capacity in characters, zeros after the text.
field() {  # capacity text
  printf "\\x$(printf %02x "${#2}")%s" "$2"
  head -c $(($1 - ${#2})) /dev/zero
}
# One 670-byte record: number last first [company] [city] [state] [country] [birth] [other date].
record() {
  field 5 "$1"; field 8 "01/02/93"; field 20 "$3"; field 40 "$2"; field 60 "${4:-}"
  field 60 ""; field 60 ""; field 25 "${5:-Springfield}"; field 2 "${6:-IL}"; field 10 ""
  field 25 "${7:-}"; field 25 ""; field 25 ""; field 25 ""
  field 60 ""; field 60 ""; field 60 ""; field 60 ""; field 10 "${8:-}"; field 10 "${9:-}"
}
# The record numbers of a book, in file order.
book_numbers() {
  local size n i
  size=$(stat -c %s "$1")
  n=$((size / 670))
  for ((i = 0; i < n; i++)); do
    dd if="$1" bs=1 skip=$((i * 670 + 1)) count=5 status=none
    echo
  done
}
