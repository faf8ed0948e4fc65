#!/usr/bin/env bash
# Installs the Pelora site into the system's apache2 (Debian layout), as root:
#   scripts/install-site.sh BUILD_DIR AGENCY_DIR
# BUILD_DIR holds the built programs (web/porteval/porteval, ...); AGENCY_DIR is the directory
# `main` runs in, whose "qod-account.txt" (line 1 the account name, line 2 the password's SHA-1
# digest) the order form needs, and whose owner is the account that runs `main` (MAIN_USER).
# Settings may be changed through the environment below.
set -euo pipefail
build=$(realpath "$1")
agency=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/.." && pwd)

CGI_DIR=${CGI_DIR:-/usr/lib/cgi-bin}
WEB_ROOT=${WEB_ROOT:-/var/www/html}
STATE_DIR=${STATE_DIR:-/var/lib/pelora}
CONF_DIR=${CONF_DIR:-/etc/pelora}
SITE_HOST=${SITE_HOST:-$(hostname)}
PAYMENT_LINE=${PAYMENT_LINE:-Vous pouvez régler le total par virement sur le compte du vendeur indiqué sur la facture.<br>}
GATE_PAGE=${GATE_PAGE:-/etc/skel/gate.html}
MAIN_USER=${MAIN_USER:-$(stat -c %U "$agency")}
# scripts/run.sh reads the web root from the enabled configuration.
SITE_CONF=${SITE_CONF:-/etc/apache2/conf-available/pelora.conf}

[[ $(id -u) -eq 0 ]] || { echo "install-site: run as root" >&2; exit 1; }
[[ -s $agency/qod-account.txt ]] || { echo "install-site: no $agency/qod-account.txt" >&2; exit 1; }
id "$MAIN_USER" >/dev/null 2>&1 || { echo "install-site: no account $MAIN_USER to run main" >&2; exit 1; }
for program in porteval qodweb lumerin; do
  [[ -x $build/web/$program/$program ]] ||
    { echo "install-site: no $build/web/$program/$program: build the web programs first" >&2; exit 1; }
done

install -d -m 0755 "$CGI_DIR"
for program in porteval qodweb lumerin; do
  install -m 0755 "$build/web/$program/$program" "$CGI_DIR/$program"
done

# The user file lives outside the web root, in a directory of the web server's account only.
install -d -o www-data -g www-data -m 0700 "$STATE_DIR"
# Secrets: the cookie key (the web server's account only) and the server account (read by it).
install -d -m 0755 "$CONF_DIR"
if [[ ! -s $CONF_DIR/cookie.key ]]; then
  (umask 077; openssl rand -hex 32 > "$CONF_DIR/cookie.key")
fi
chown www-data:www-data "$CONF_DIR/cookie.key"
chmod 0400 "$CONF_DIR/cookie.key"
install -o root -g www-data -m 0640 "$agency/qod-account.txt" "$CONF_DIR/qod-account.txt"

install -D -m 0644 "$source_dir/web/site/gate.html" "$GATE_PAGE"
# Porteval creates the user directories in the web root. Each takes the web root's group, the
# site's: only the web server's account and that group may change what a member's directory
# holds, and `main` writes a validated client's project there, so its account joins the group.
install -d "$WEB_ROOT"
chgrp www-data "$WEB_ROOT"
chmod g+w "$WEB_ROOT"
if [[ $MAIN_USER != root ]] && ! id -nG "$MAIN_USER" | tr ' ' '\n' | grep -qx www-data; then
  usermod -a -G www-data "$MAIN_USER"
  echo "$MAIN_USER added to the group www-data: log in again before starting main"
fi

"$source_dir/web/site/fill-site.sh" "$source_dir/web/site/pelora-site.conf.in" \
  "$SITE_CONF" \
  CGI_DIR="$CGI_DIR" WEB_ROOT="$WEB_ROOT" HOST="$SITE_HOST" MAIN_PORT=1970 PRODUCTS_PORT=1988 \
  USERS_FILE="$STATE_DIR/.users" GATE_PAGE="$GATE_PAGE" HTPASSWD=/usr/bin/htpasswd \
  ACCOUNT_FILE="$CONF_DIR/qod-account.txt" COOKIE_KEY_FILE="$CONF_DIR/cookie.key" \
  PAYMENT_LINE="$PAYMENT_LINE" READ_TIMEOUT=60

a2enmod -q cgid alias auth_basic authn_core authn_file authz_core authz_user env >/dev/null
a2disconf -q serve-cgi-bin >/dev/null 2>&1 || true
a2enconf -q pelora >/dev/null
apache2ctl configtest
if pidof apache2 >/dev/null; then apache2ctl graceful; else apache2ctl start; fi
echo "Pelora site installed: http://localhost/cgi-bin/porteval"
echo "main writes its pages in $WEB_ROOT/ when started by scripts/run.sh"
