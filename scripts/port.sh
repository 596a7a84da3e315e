# Port helpers of the installation's database server; sourced by fbserver.sh and installation.sh.

valid_port() { [[ $1 =~ ^[0-9]+$ ]] && [ "$1" -ge 1 ] && [ "$1" -le 65535 ]; }

# The port in a server root's firebird.conf.
port_of() { sed -n 's/^RemoteServicePort *= *//p' "$1/firebird.conf" | head -1; }

# Whether anything accepts on the loopback port.
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The next port above PORT that nothing accepts on (after 65535 it goes on at 1024: below, only
# root may listen); fails when none of the next thousand is.
free_port_after() {
  local p=$1 n
  for ((n = 0; n < 1000; n++)); do
    p=$((p < 65535 ? p + 1 : 1024))
    port_open "$p" || { echo "$p"; return 0; }
  done
  return 1
}
