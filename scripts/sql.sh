# SQL text made from a path, a name or a password; sourced by fbserver.sh and central.sh.

# VALUE as an SQL string literal: in quotes, each quote in it doubled (a folder named "Halle O'Neill").
sql_literal() { local s=${1//\'/\'\'}; printf "'%s'" "$s"; }
