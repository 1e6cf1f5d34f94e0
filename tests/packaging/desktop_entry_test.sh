#!/bin/bash
# The desktop entry and the AppStream metadata pass their validators, those
# of the tree always (so that they are ready for a build with the window) and
# those in the package when the package has the window.
#   desktop_entry_test.sh PACKAGES_DIR VERSION HAS_WINDOW SOURCE_DIR METAINFO
source "$(dirname "$0")/check.sh"
packages=$1 version=$2 has_window=$3 source=$4 metainfo=$5
id=de.kelvo.KelvoUSB_C

# The validator wants the entry under its id, beside the metadata.
mkdir -p "$work/tree"
cp "$source/packaging/linux/desktop/kelvousb-c.desktop" "$work/tree/$id.desktop"
cp "$metainfo" "$work/tree/$id.metainfo.xml"
check_contains "metadata's release" "$work/tree/$id.metainfo.xml" "<release version=\"$version\""
check_contains "metadata's own licence" "$work/tree/$id.metainfo.xml" "<metadata_license>CC0-1.0</metadata_license>"
check_contains "the project's licence" "$work/tree/$id.metainfo.xml" "<project_license>MIT</project_license>"
folders=("$work/tree")
if [[ $has_window == ON ]]; then
  dpkg-deb -x "$packages/kelvousb-c_${version}_amd64.deb" "$work/root"
  mkdir -p "$work/package"
  cp "$work/root/usr/share/applications/$id.desktop" "$work/root/usr/share/metainfo/$id.metainfo.xml" \
    "$work/package/"
  folders+=("$work/package")
fi
for folder in "${folders[@]}"; do
  check_exit 0 desktop-file-validate "$folder/$id.desktop"
  check_equal "desktop-file-validate on $folder" "" "$(cat "$work/last.out" "$work/last.err")"
  check_exit 0 appstreamcli validate --no-net "$folder/$id.metainfo.xml"
done
check_contains "desktop entry" "$work/tree/$id.desktop" "Exec=kelvousb-c"
check_contains "desktop entry" "$work/tree/$id.desktop" "Icon=kelvousb-c"
for size in 16 32 48 256; do
  check_equal "icon size $size" "PNG image data, $size x $size" \
    "$(file -b "$source/packaging/linux/desktop/icons/kelvousb-c-$size.png" | cut -d, -f1,2)"
done

finish
