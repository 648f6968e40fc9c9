# Run after JUCE's LV2 helper has written the bundle's dsp.ttl (cmake -D TTL=<file> -P this file):
# JUCE declares every effect a plain lv2:Plugin, and hosts file plug-ins by their class, so the
# plug-in is declared a delay as well.
file(READ "${TTL}" text)
string(REPLACE "\ta lv2:Plugin ;" "\ta lv2:DelayPlugin, lv2:Plugin ;" declared "${text}")
if(declared STREQUAL text AND NOT text MATCHES "lv2:DelayPlugin")
    message(FATAL_ERROR "${TTL}: no plug-in class to declare")
endif()
file(WRITE "${TTL}" "${declared}")
