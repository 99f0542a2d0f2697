// The layout the pages are written in: Prettier's, with the longer lines the
// code already has. ../scripts/format.sh applies it.
export default { printWidth: 130 };
