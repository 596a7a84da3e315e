# Port helpers of the installation's database server; sourced by fbserver.sh and installation.sh.

# A port number as the configurations carry it: 1-65535 in digits, no leading zero (043090 would be
# written as it stands and read as 43090), no sign, nothing around it.
valid_port() { [[ $1 =~ ^[1-9][0-9]{0,4}$ ]] && [ "$1" -le 65535 ]; }

# Fails (status 2, saying why) for a QUENDAL_PORT that is set and no port number.
usable_port_setting() {
  [ -z "$1" ] || valid_port "$1" || { echo "QUENDAL_PORT=$1 is no port number (1-65535, without leading zeros)" >&2; return 2; }
}

# The port in a server root's firebird.conf.
port_of() { sed -n 's/^RemoteServicePort *= *//p' "$1/firebird.conf" | head -1; }

# Whether anything accepts on the loopback port. A listener whose queue is full lets a connect hang
# for minutes: after 3 s the port counts as not accepting.
port_open() { timeout -k 1 3 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1"' port_open "$1" 2>/dev/null; }

# Whether the server could listen on the loopback port: nothing accepts there and a bind succeeds (a
# program may hold the port bound without listening yet). The bind allows what the server's own
# allows too, the connections of a server that just ended lingering on the port.
port_free() {
  ! port_open "$1" && perl -MSocket -e '
    socket(my $s, PF_INET, SOCK_STREAM, 0) or exit 2;
    setsockopt($s, SOL_SOCKET, SO_REUSEADDR, 1) or exit 2;
    bind($s, pack_sockaddr_in($ARGV[0], inet_aton("127.0.0.1"))) or exit 1' "$1"
}

# The next port above PORT that is free (after 65535 it goes on at 1024: below, only root may
# listen); fails when none of the next thousand is.
free_port_after() {
  local p=$1 n
  for ((n = 0; n < 1000; n++)); do
    p=$((p < 65535 ? p + 1 : 1024))
    port_free "$p" && { echo "$p"; return 0; }
  done
  return 1
}
