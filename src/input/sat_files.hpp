// The satellite files of the hydrodynamic set-up after the cell geometry,
// and the initial water-column and bed files. Each reader runs in its place
// in the stage order of the satellite stage of INREAD; a file is read only
// when its switch on the cards asks for it.
#pragma once

namespace tamo {

// Sub-grid channel connections "MODCHAN.INP" (IMDCHAN > 0), and the
// cross-sections "CHANSEC.INP" and junctions "CHANJUN.INP" of the
// one-dimensional channel network (I1DCHAN > 0).
void read_channel_files();

// The cells of the sub-grid channel connections: LCHNH from the host cell
// ICHNH, JCHNH and LCHNU, LCHNV from the two partners, where a partner
// given as column 1, row 1 stands for no partner and gives the land cell 1.
// Any other position that is no water cell stops the run naming the
// connection's record of "MODCHAN.INP". Run by the reader of that file and
// again by the boundary set-up.
void channel_link_cells();

// Start-up checks of the sub-grid channel links of types 1 and 2, each
// stopping the run naming the connection: a link needs a partner (else its
// volume would go into the land cell), both its cells must have a free
// surface (the link would rewrite a prescribed row), and a length across
// which its depth is weighted. Run by the boundary set-up once the surface
// mask PBMASK is formed.
void check_channel_links();

// "GWATER.INP" (IGWOPT = 1), "FBODY.INP" (IFBODY > 0), "SEDBLBC.INP"
// (IBEDLOAD > 0) and "GWMAP.INP" (IGWOPT = 2), with the neutral values of
// the fields a file does not set.
void read_groundwater_bodyforce_files();

// "SEDROUGH.INP" and the organic-carbon files of the toxic partitioning.
void read_roughness_carbon_files();

// Sizes the initial-field holding arrays, the bed-property fields and the
// open-boundary outflow memory (which the restart reader and the initial
// fields fill later). Called by read_initial_field_files.
void size_initial_fields();
// Frees the water-column initial fields of the files (SALIC, TEMIC, DYEIC,
// SFLIC, TOXWIC, SEDWIC, SNDWIC) once the start-up has set the state from
// them: nothing of the run reads them after.
void release_initial_fields();

// The initial water-column fields ("SALT.INP", "TEMP.INP" with "TEMPB.INP",
// "DYE.INP", "SFL.INP", "TOXW.INP", "SEDW.INP", "SNDW.INP") and the
// initial bed files ("TOXB.INP", "SEDB.INP", "SNDB.INP", "BEDLAY.INP",
// "BEDBDN.INP", "BEDDDN.INP", "CONSOLMAP.INP"), interleaved in their order,
// after the uniform values of every holding field.
void read_initial_field_files();

}  // namespace tamo
