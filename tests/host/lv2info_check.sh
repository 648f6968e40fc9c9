#!/usr/bin/env bash
# lilv's own tools see the LV2 bundle under its URI, with its audio ports and the 40 parameters in host order.
set -euo pipefail
bundle=$1
uri=$2
export LV2_PATH=$(dirname "$bundle")

fail() { echo "FAIL: $*" >&2; exit 1; }

lv2ls | grep -qxF "$uri" || fail "lv2ls does not list $uri"

info=$(lv2info "$uri")
grep -qE '^\s*Name:\s+Quorvane$' <<<"$info" || fail "name"
grep -qE '^\s*Author:\s+Orlesk$' <<<"$info" || fail "author"
grep -qE '^\s*Author Email:\s+mailto:support@orlesk.com$' <<<"$info" || fail "author e-mail"
grep -qE '^\s*Author Homepage:\s+https://orlesk.com$' <<<"$info" || fail "author homepage"
[ "$(grep -c 'lv2core#AudioPort' <<<"$info")" -eq 4 ] || fail "expected two audio inputs and two outputs"

expected="INPUT OUTPUT MIX DELAYMODE DELAYL DELAYR DELAYSYNCL DELAYSYNCR DELAYVT DELAYBPM FEEDBACK CFEEDBACK DELAYSLEW DLYTYPE FREEZE REVERB ATTACK MODAMOUNT MODRATE MODFILTAMOUNT MODFILTRATE MODENVAMOUNT FILTALGO FILTPRM1 FILTPRM2 FILTPRM3 FILTPRM4 FILTLOC FXALGO FXPRM1 FXPRM2 FXPRM3 FXPRM4 FXPRM5 EFFLOC NLALGO NLPRM1 NLPRM2 NLPRM3 NLPRM4"

# The writable parameters, in the order the plug-in declares them.
declared=$(awk '/patch:writable/{on=1; next} on{gsub(/[ \t,;.]/,""); if ($0 ~ /^plug:/) {sub(/^plug:/,""); printf "%s ", $0} else if ($0 != "") exit}' \
    "$bundle/dsp.ttl" | sed 's/ $//')
[ "$declared" = "$expected" ] || fail "parameters: got [$declared]"

[ "$(grep -c 'a lv2:Parameter' "$bundle/dsp.ttl")" -eq 40 ] || fail "expected 40 parameter descriptions"
grep -q "<$uri>" "$bundle/manifest.ttl" || fail "manifest does not name $uri"
echo "lv2info: $uri with 40 parameters"
